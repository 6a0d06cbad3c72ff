/*
 * Counts a value's children, putting the adapter's count in place of LLDB's for three libstdc++
 * script formatters. CountedByAdapter matches the value's synthetic class name against that list.
 * AdapterChildCount then reads the chain, taking its count member when there is one and otherwise
 * walking it up to the target's display limit. ChildCount falls back to LLDB whenever no adapter
 * count is given.
 */
#include "debugger/lldbapi/ChildCount.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "debugger/lldbapi/NodeChain.h"

namespace Dap {
namespace {

// The script formatters whose counts the adapter gives: those that count a chain by
// walking it, and the one of unordered containers, which counts none of GCC's.
const char* const COUNTED_FORMATTERS[] = {
    "lldb.formatters.cpp.gnu_libstdcpp.StdListSynthProvider",
    "lldb.formatters.cpp.gnu_libstdcpp.StdForwardListSynthProvider",
    "lldb.formatters.cpp.gnu_libstdcpp.StdUnorderedMapSynthProvider",
};

bool CountedByAdapter(lldb::SBValue value)
{
    // Only a synthetic value has a formatter to match.
    if (!value.IsSynthetic()) {
        return false;
    }
    lldb::SBTypeSynthetic synthetic = value.GetTypeSynthetic();
    // A script formatter's class name is its data; a formatter of any other kind matches nothing.
    const char* formatter = synthetic.IsValid() && synthetic.IsClassName() ? synthetic.GetData() : nullptr;
    return formatter != nullptr && std::any_of(std::begin(COUNTED_FORMATTERS), std::end(COUNTED_FORMATTERS),
                                       [formatter](const char* name) { return std::strcmp(name, formatter) == 0; });
}

}  // namespace

uint32_t ChildCount(lldb::SBValue value)
{
    const std::optional<uint32_t> counted = AdapterChildCount(value);
    return counted ? *counted : value.GetNumChildren();
}

std::optional<uint32_t> AdapterChildCount(lldb::SBValue value)
{
    if (!CountedByAdapter(value)) {
        return std::nullopt;
    }
    std::optional<NodeChain> chain = NodeChain::Read(value);
    if (!chain) {
        return std::nullopt;
    }
    if (const std::optional<uint64_t> member = chain->CountMember()) {
        // A count past uint32_t is clamped: 5,000,000,000 becomes 4,294,967,295.
        return static_cast<uint32_t>(std::min<uint64_t>(*member, std::numeric_limits<uint32_t>::max()));
    }
    // The walk stops at the display limit, and a chain that loops counts 0.
    const uint32_t most = value.GetTarget().GetMaximumNumberOfChildrenToDisplay();
    const NodeChain::Walk walk = chain->Follow(false, most, 0, 0, NodeChain::Deadline::max());
    return walk.looped ? 0 : static_cast<uint32_t>(walk.nodes);
}

}  // namespace Dap

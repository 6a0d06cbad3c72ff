#include "debugger/lldbapi/NodeChain.h"

#include <array>

#include "debugger/lldbapi/RawMembers.h"

namespace Dap {
namespace {

// The clock is read once per this many nodes.
constexpr uint64_t NODES_PER_CLOCK_READ = 4096;

// Where a library keeps a chain: the members from the container to the header's
// link part (nullptr ends the path), the link's name, and whether the last node
// links back to the header rather than to null.
struct ChainLayout {
    std::array<const char*, 3> header;
    const char* link;
    bool circular;
};

constexpr ChainLayout LAYOUTS[] = {
    {{"_M_impl", "_M_node", nullptr}, "_M_next", true},        // libstdc++ list
    {{"__end_", nullptr, nullptr}, "__next_", true},           // libc++ list
    {{"_M_impl", "_M_head", nullptr}, "_M_next", false},       // libstdc++ forward_list
    {{"__before_begin_", "__value_", nullptr}, "__next_", false},  // libc++ forward_list
    {{"_M_h", "_M_before_begin", nullptr}, "_M_nxt", false},   // libstdc++ unordered containers
    {{"__table_", "__p1_", "__value_"}, "__next_", false},     // libc++ unordered containers
};

lldb::SBValue HeaderOf(lldb::SBValue raw, const ChainLayout& layout)
{
    for (const char* name : layout.header) {
        if (name != nullptr) {
            raw = raw.GetChildMemberWithName(name);
        }
    }
    return raw;
}

}  // namespace

std::optional<NodeChain> NodeChain::Read(lldb::SBValue value)
{
    // A reference's members are its referent's; a pointer's are not.
    lldb::SBValue raw = value.GetNonSyntheticValue();
    if (raw.GetType().IsPointerType()) {
        raw = raw.Dereference().GetNonSyntheticValue();
    }
    for (const ChainLayout& layout : LAYOUTS) {
        lldb::SBValue header = HeaderOf(raw, layout);
        lldb::SBValue link = header.GetChildMemberWithName(layout.link);
        const lldb::addr_t base = header.GetLoadAddress();
        const lldb::addr_t place = link.GetLoadAddress();
        const std::optional<uint64_t> first = RawUnsigned(link);
        if (header.GetType().IsPointerType() || !link.GetType().IsPointerType() || !first ||
            base == LLDB_INVALID_ADDRESS || place == LLDB_INVALID_ADDRESS || place < base) {
            continue;
        }
        NodeChain chain(value.GetProcess(), *first, place - base, layout.circular ? base : 0);
        if (chain.memory.Usable()) {
            return chain;
        }
    }
    return std::nullopt;
}

// A loop is found as a node met again at a power-of-two distance from where it was
// kept (Brent's method): within a few rounds of the loop, whatever leads into it.
NodeChain::Walk NodeChain::Count(uint64_t limit, Deadline deadline)
{
    lldb::addr_t node = first;
    lldb::addr_t kept = end;
    uint64_t distance = 1;
    uint64_t sinceKept = 0;
    for (uint64_t nodes = 0; nodes < limit; ++nodes) {
        if (node == end || node == 0 || node == kept) {
            return {nodes, true};
        }
        if (nodes % NODES_PER_CLOCK_READ == NODES_PER_CLOCK_READ - 1 && std::chrono::steady_clock::now() >= deadline) {
            return {nodes, false};
        }
        const std::optional<lldb::addr_t> next = memory.Pointer(node + linkOffset);
        if (!next) {
            return {nodes, true};
        }
        if (++sinceKept == distance) {
            kept = node;
            distance *= 2;
            sinceKept = 0;
        }
        node = *next;
    }
    return {limit, true};
}

}  // namespace Dap

/*
 * Reads the elements of node-chain containers from their nodes rather than through LLDB's
 * formatters. FindElementPlace finds where an element lies in a node from the chain's element
 * slot, optionally taking the type and name of LLDB's first child. ReadChainChildren hands that
 * place and two sample nodes to ReadNodeElements. ChildAtIndex walks a ContainerNodes page of one
 * node to build a single child.
 */
#include "debugger/lldbapi/ChainChildren.h"

#include "common/Log.h"
#include "debugger/lldbapi/ChildCount.h"
#include "debugger/lldbapi/ContainerNodes.h"

namespace Dap {
namespace {

// Children 0 and 1 are the samples.
constexpr uint64_t SAMPLES = 2;

std::optional<ElementPlace> FindElementPlace(lldb::SBValue value, const NodeChain& chain, bool askLLDB)
{
    const std::optional<NodeChain::Slot> slot = chain.ElementSlot();
    // A node type that declares no element slot cannot be read here.
    if (!slot) {
        return std::nullopt;
    }
    ElementPlace place{slot->offset, slot->type, ""};
    // LLDB's first child sets both the type and the display name, replacing the slot's type.
    if (askLLDB) {
        lldb::SBValue first = value.GetChildAtIndex(0);
        const char* typeName = first.GetDisplayTypeName();
        place.type = first.GetType();
        place.typeName = typeName != nullptr ? typeName : "";
    }
    const uint64_t bytes = place.type.GetByteSize();
    // An element larger than the slot's room would read past it, and a zero-sized or invalid type
    // gives no element.
    if (!place.type.IsValid() || bytes == 0 || bytes > slot->room) {
        return std::nullopt;
    }
    return place;
}

}  // namespace

std::optional<std::vector<Protocol::Variable>> ReadChainChildren(lldb::SBValue value, NodeChain& chain,
    const std::vector<lldb::addr_t>& nodes, uint64_t begin, bool askLLDB, const MakeVariable& makeVariable,
    const MakeSiblingVariable& makeSibling)
{
    std::optional<ElementPlace> place = FindElementPlace(value, chain, askLLDB);
    if (!place) {
        LOGW("the elements of a ", value.GetDisplayTypeName(), " are not found in its nodes");
        return std::nullopt;
    }
    // The two sample nodes are found with no deadline; their kept addresses go on to be compared
    // with children 0 and 1.
    const NodeChain::Walk samples = chain.Follow(false, SAMPLES, 0, SAMPLES, NodeChain::Deadline::max());
    return ReadNodeElements(value, std::move(*place), samples.kept, nodes, begin, askLLDB, makeVariable, makeSibling);
}

lldb::SBValue ChildAtIndex(lldb::SBValue value, uint32_t index)
{
    // A value that has no formatter, or whose chain cannot be read, gets LLDB's child.
    if (!value.IsSynthetic() || !NodeChain::Read(value)) {
        return value.GetChildAtIndex(index);
    }
    const uint32_t total = ChildCount(value);
    // A page of one node, [index, index + 1); uint64_t{1} keeps the end from wrapping, since index
    // 4294967295 plus 1 in uint32_t would be 0.
    ContainerNodes nodes(value, total, index, index + uint64_t{1},
        std::chrono::steady_clock::now() + ContainerNodes::WALK_TIME);
    std::optional<NodeChain>& chain = nodes.Chain();
    // Only a value whose count comes from LLDB is checked against LLDB's first child.
    const bool askLLDB = !AdapterChildCount(value);
    std::optional<ElementPlace> place =
        chain && nodes.Hold() && index < total ? FindElementPlace(value, *chain, askLLDB) : std::nullopt;
    if (!place) {
        return lldb::SBValue();
    }
    const lldb::addr_t node = nodes.PageNodes().front();
    // The element lies at the node plus the slot offset: a node at 0x1000 with offset 16 gives
    // 0x1010.
    return value.CreateValueFromAddress(IndexName(index).c_str(), node + place->offset, place->type);
}

}  // namespace Dap

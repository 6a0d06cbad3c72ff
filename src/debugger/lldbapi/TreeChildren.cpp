#include "debugger/lldbapi/TreeChildren.h"

#include "common/Log.h"

namespace Dap {
namespace {

// The element lies behind the node's links, aligned: a larger gap is no node of ours.
constexpr uint64_t MAX_ELEMENT_GAP = 64;
// Children 0 and 1 are compared with LLDB's.
constexpr uint32_t SAMPLES = 2;

// Where the elements lie in their nodes and how LLDB shows them: from its first
// child, which is the element in the debuggee's memory.
std::optional<ElementPlace> FindElementPlace(lldb::SBValue value, OrderedTree& tree)
{
    lldb::SBValue first = value.GetChildAtIndex(0);
    const lldb::addr_t address = first.GetLoadAddress();
    const lldb::addr_t node = tree.First();
    if (!first.IsValid() || address == LLDB_INVALID_ADDRESS || first.GetByteSize() == 0 ||
        address < node + tree.LinkBytes() || address - node > tree.LinkBytes() + MAX_ELEMENT_GAP) {
        return std::nullopt;
    }
    const char* typeName = first.GetDisplayTypeName();
    return ElementPlace{address - node, first.GetType(), typeName != nullptr ? typeName : ""};
}

}  // namespace

std::optional<std::vector<Protocol::Variable>> ReadTreeChildren(lldb::SBValue value, OrderedTree& tree,
    uint32_t total, uint32_t begin, uint32_t end, const MakeVariable& makeVariable,
    const MakeSiblingVariable& makeSibling)
{
    if (begin >= end || end > total || !value.IsSynthetic()) {
        return std::nullopt;
    }
    std::optional<std::vector<lldb::addr_t>> samples = tree.Nodes(0, std::min(total, SAMPLES));
    std::optional<std::vector<lldb::addr_t>> nodes = tree.Nodes(begin, end);
    if (!samples || !nodes) {
        LOGW("the nodes of a ", value.GetDisplayTypeName(), " do not hold its ", total, " children");
        return std::nullopt;
    }
    std::optional<ElementPlace> place = FindElementPlace(value, tree);
    if (!place) {
        LOGW("the elements of a ", value.GetDisplayTypeName(), " do not lie in its nodes");
        return std::nullopt;
    }
    return ReadNodeElements(value, std::move(*place), *samples, *nodes, begin, true, makeVariable, makeSibling);
}

}  // namespace Dap

#include "debugger/lldbapi/ContainerNodes.h"

#include <algorithm>

#include "common/Log.h"

namespace Dap {
namespace {

// How far past a page a chain is walked to see that it holds the count: a chain in
// garbage ends or loops long before (a 64 KiB stack of pointers to the next word is
// 8,192 nodes), and a long genuine chain is not walked to its end for every page.
constexpr uint64_t CHAIN_CHECK_AHEAD = 65536;

}  // namespace

ContainerNodes::ContainerNodes(lldb::SBValue value, uint64_t total, uint64_t begin, uint64_t end, Deadline deadline)
{
    if (total == 0 || !value.IsSynthetic()) {
        return;
    }
    tree = OrderedTree::Read(value, total);
    known = tree || OrderedTree::IsTree(value);
    if (known) {
        held = tree.has_value();
    } else if ((chain = NodeChain::Read(value))) {
        known = true;
        WalkChain(value, total, std::min(begin, end), end, deadline);
    }
    if (!Hold()) {
        LOGW("the nodes of a ", value.GetDisplayTypeName(), " do not hold its ", total,
            " children; its raw members are listed");
    }
}

// A chain that ends before the nodes it was walked for holds none of them, since its
// count is wrong and so may be its nodes; one whose walk ran out of time holds what
// was walked. A list is walked from its last node when the page lies nearer to it.
void ContainerNodes::WalkChain(lldb::SBValue value, uint64_t total, uint64_t begin, uint64_t end,
    Deadline deadline)
{
    const bool backward = chain->LinksBack() && end <= total && begin > total - end;
    // The page as nodes of the walk, and how far the walk goes to pass it.
    const uint64_t keepFrom = backward ? total - end : begin;
    const uint64_t keepTo = backward ? total - begin : end;
    const uint64_t limit = std::min(total, keepTo + CHAIN_CHECK_AHEAD);
    NodeChain::Walk walk = chain->Follow(backward, limit, keepFrom, keepTo, deadline);
    held = !(walk.complete && walk.nodes < limit) && walk.nodes >= keepTo;
    if (!walk.complete) {
        LOGW("the nodes of a ", value.GetDisplayTypeName(), " were walked for ", walk.nodes, " of ", limit,
            " children in the time of one answer");
    }
    if (held) {
        page = std::move(walk.kept);
        if (backward) {
            std::reverse(page.begin(), page.end());
        }
    }
}

}  // namespace Dap

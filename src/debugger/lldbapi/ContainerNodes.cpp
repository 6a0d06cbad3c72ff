#include "debugger/lldbapi/ContainerNodes.h"

#include <algorithm>

#include "common/Log.h"
#include "debugger/lldbapi/NodeChain.h"

namespace Dap {
namespace {

// How far past a page a chain is walked to see that it holds the count: a chain in
// garbage ends or loops long before (a 64 KiB stack of pointers to the next word is
// 8,192 nodes), and a long genuine chain is not walked to its end for every page.
constexpr uint64_t CHAIN_CHECK_AHEAD = 65536;

}  // namespace

// A chain that ends before the nodes it was walked for holds none of them, since its
// count is wrong and so may be its nodes; one whose walk ran out of time holds what
// was walked.
ContainerNodes::ContainerNodes(lldb::SBValue value, uint64_t total, uint64_t end, Deadline deadline)
{
    if (total == 0 || !value.IsSynthetic()) {
        return;
    }
    tree = OrderedTree::Read(value, total);
    known = tree || OrderedTree::IsTree(value);
    if (known) {
        held = tree ? total : 0;
    } else if (std::optional<NodeChain> chain = NodeChain::Read(value)) {
        const uint64_t limit = std::min(total, end + CHAIN_CHECK_AHEAD);
        const NodeChain::Walk walk = chain->Count(limit, deadline);
        known = true;
        held = walk.complete && walk.nodes < limit ? 0 : walk.nodes;
        if (!walk.complete) {
            LOGW("the nodes of a ", value.GetDisplayTypeName(), " were walked for ", walk.nodes, " of ", limit,
                " children in the time of one answer");
        }
    }
    if (!Hold(end)) {
        LOGW("the nodes of a ", value.GetDisplayTypeName(), " do not hold its ", total,
            " children; its raw members are listed");
    }
}

}  // namespace Dap

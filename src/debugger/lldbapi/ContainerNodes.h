#pragma once

#include <lldb/API/LLDB.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "debugger/lldbapi/NodeChain.h"
#include "debugger/lldbapi/OrderedTree.h"

namespace Dap {

// The nodes of a std::map, set, list, forward_list or unordered container (and their
// multi forms) in the debuggee's memory, checked against the count of children LLDB
// gives it. LLDB's formatters find a child by walking the nodes from the first one,
// as far as the count lets them: over memory that holds no such container (one whose
// constructor has not run, or that was overwritten) the count is garbage and the
// walk takes minutes, years, or for ever in a loop of nodes. A count that the nodes
// do not back is not one to ask LLDB for children by.
class ContainerNodes {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // The time one answer may take to walk a container's nodes.
    static constexpr std::chrono::seconds WALK_TIME{3};

    // A value with total children, checked for the children [begin, end) of a page:
    // a chain of nodes is walked past the page from its nearer end (a list's last
    // node links back), and stops at the deadline.
    ContainerNodes(lldb::SBValue value, uint64_t total, uint64_t begin, uint64_t end, Deadline deadline);

    // Whether the value is a container of nodes that this reader knows.
    bool Known() const { return known; }
    // Whether the children of the page lie in nodes that were found: always for a
    // value that is no container of nodes, never for one whose tree does not check
    // out or whose chain of nodes ends, loops or cannot be read before its count (as
    // far as it was walked).
    bool Hold() const { return !known || held; }
    // The tree of a container that is one and checks out.
    std::optional<OrderedTree>& Tree() { return tree; }
    // The chain of a container that is one, and the nodes of the page in order when
    // the chain holds them.
    std::optional<NodeChain>& Chain() { return chain; }
    const std::vector<lldb::addr_t>& PageNodes() const { return page; }

private:
    void WalkChain(lldb::SBValue value, uint64_t total, uint64_t begin, uint64_t end, Deadline deadline);

    bool known = false;
    bool held = false;
    std::optional<OrderedTree> tree;
    std::optional<NodeChain> chain;
    std::vector<lldb::addr_t> page;
};

}  // namespace Dap

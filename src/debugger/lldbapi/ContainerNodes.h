#pragma once

#include <lldb/API/LLDB.h>

#include <chrono>
#include <cstdint>
#include <optional>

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

    // A value with total children, checked for the children [0, end) of a page; the
    // walk of a chain of nodes stops at the deadline.
    ContainerNodes(lldb::SBValue value, uint64_t total, uint64_t end, Deadline deadline);

    // Whether the value is a container of nodes that this reader knows.
    bool Known() const { return known; }
    // Whether children [0, end) lie in nodes that were found: always for a value
    // that is no container of nodes, never for one whose tree does not check out or
    // whose chain of nodes ends, loops or cannot be read before its count (as far as
    // it was walked).
    bool Hold(uint64_t end) const { return !known || end <= held; }
    // The tree of a container that is one and checks out.
    std::optional<OrderedTree>& Tree() { return tree; }

private:
    bool known = false;
    uint64_t held = 0;
    std::optional<OrderedTree> tree;
};

}  // namespace Dap

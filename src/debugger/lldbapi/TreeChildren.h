#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "debugger/lldbapi/ContiguousChildren.h"
#include "debugger/lldbapi/OrderedTree.h"
#include "protocol/InspectionRecords.h"

namespace Dap {

// Makes the variable of a child, named name and at address, that is shown like a
// sibling whose variable is pattern: only its name, address, evaluate name and child
// reference are its own.
using MakeSiblingVariable = std::function<Protocol::Variable(const Protocol::Variable& pattern, lldb::SBValue child,
    const std::string& name, lldb::addr_t address)>;

// A page of the children of a tree: made from its nodes, or nothing when LLDB is to
// make them; held is false when the walk to the page found that the nodes do not
// hold the tree's count.
struct TreePage {
    std::optional<std::vector<Protocol::Variable>> children;
    bool held = true;
};

// The children [begin, end) of a std::map, multimap, set or multiset with total
// children, read from its red-black tree in the debuggee's memory, which checked
// out: LLDB's formatters walk the tree from its first node for every child they are
// asked for, so a page far into a large container costs minutes. The tree is walked
// once per call from its nearer end, and each element is made by LLDB from its
// address and the type of LLDB's own first child, so that elements and their
// children look as LLDB presents them; children 0 and 1 are built both ways and
// compared. Elements whose type alone says how they are shown (a struct without
// summary, value or synthetic children, such as a map's pairs) are made as siblings
// of the first.
TreePage ReadTreeChildren(lldb::SBValue value, OrderedTree& tree, uint32_t total, uint32_t begin, uint32_t end,
    const MakeVariable& makeVariable, const MakeSiblingVariable& makeSibling);

}  // namespace Dap

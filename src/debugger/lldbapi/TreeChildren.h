#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>

#include "debugger/lldbapi/NodeElements.h"
#include "debugger/lldbapi/OrderedTree.h"

namespace Dap {

// The children [begin, end) of a std::map, multimap, set or multiset with total
// children, read from its red-black tree in the debuggee's memory, which checked
// out: LLDB's formatters walk the tree from its first node for every child they are
// asked for, so a page far into a large container costs minutes. The tree is walked
// once per call from its nearer end, and each element is made by LLDB from its
// address and the type of LLDB's own first child, so that elements and their
// children look as LLDB presents them; children 0 and 1 are built both ways and
// compared. Elements whose type alone says how they are shown (a struct without
// summary, value or synthetic children, such as a map's pairs) are made as siblings
// of the first. Nothing when the nodes do not hold the page or its elements cannot
// be made from them.
std::optional<std::vector<Protocol::Variable>> ReadTreeChildren(lldb::SBValue value, OrderedTree& tree, uint32_t total, uint32_t begin, uint32_t end,
    const MakeVariable& makeVariable, const MakeSiblingVariable& makeSibling);

}  // namespace Dap

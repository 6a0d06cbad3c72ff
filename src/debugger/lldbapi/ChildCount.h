#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <optional>

namespace Dap {

// How many children a value has: LLDB's count, except for the values whose count
// LLDB's formatter finds by walking every node of their chain (the scripts that
// format libstdc++'s list and forward_list check the whole chain for a loop first,
// in time that grows with the square of its nodes: 5 s for 5,000 nodes, 100 s for
// 20,000, while every other request waited) or does not find at all (the script of
// libstdc++'s unordered containers finds no element type in GCC's debug information
// and counts 0). Those are counted by the adapter.
uint32_t ChildCount(lldb::SBValue value);

// The adapter's count of such a value's children, nothing for any other value: a
// list's or hash table's count member (a list's LLDB's script looks for under an
// older name), or else the nodes up to the target's most children to show, as the
// script counts them (none when the chain loops). LLDB is never asked for such a
// value's children.
std::optional<uint32_t> AdapterChildCount(lldb::SBValue value);

}  // namespace Dap

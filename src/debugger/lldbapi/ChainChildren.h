#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "debugger/lldbapi/NodeChain.h"
#include "debugger/lldbapi/NodeElements.h"

namespace Dap {

// The children [begin, begin + nodes.size()) of a std::list, forward_list or unordered
// container (and their multi forms) whose chain holds them at nodes, read from the
// debuggee's memory: LLDB's formatters walk the chain from its first node for every
// child they are asked for (a page at 20,000 of a list of a million took 35 s, of a
// hash table more than 10 minutes). Elements lie in their nodes where the node type's
// debug information says. When askLLDB, they are of the type of LLDB's first child and
// named as LLDB names it, and children 0 and 1 are compared with LLDB's; a chain whose
// count the adapter gives is not asked about, and its elements are of the type the
// node type declares. Nothing when the elements cannot be placed or the samples
// differ.
std::optional<std::vector<Protocol::Variable>> ReadChainChildren(lldb::SBValue value, NodeChain& chain,
    const std::vector<lldb::addr_t>& nodes, uint64_t begin, bool askLLDB, const MakeVariable& makeVariable,
    const MakeSiblingVariable& makeSibling);

// The child at index of a value: for a container of a chain of nodes, its element
// made from its node (invalid when the chain does not hold it), otherwise LLDB's own.
lldb::SBValue ChildAtIndex(lldb::SBValue value, uint32_t index);

}  // namespace Dap

#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "debugger/lldbapi/ContiguousChildren.h"
#include "protocol/InspectionRecords.h"

namespace Dap {

// Makes the variable of a child, named name and at address, that is shown like a
// sibling whose variable is pattern: only its name, address, evaluate name and child
// reference are its own.
using MakeSiblingVariable = std::function<Protocol::Variable(const Protocol::Variable& pattern, lldb::SBValue child,
    const std::string& name, lldb::addr_t address)>;

// Where the elements lie in their nodes and how LLDB shows them.
struct ElementPlace {
    uint64_t offset = 0;
    lldb::SBType type;
    // The name LLDB shows its own children's type by (some by its full name); empty
    // where an element made of the type shows it as LLDB does.
    std::string typeName;
};

// "[index]", the name of a container's element.
std::string IndexName(uint64_t index);

// The variables of the children [begin, begin + nodes.size()) of a container whose
// elements lie at place in their nodes: each element is made by LLDB from its address
// and the element type, so that elements and their children look as LLDB presents
// them. Children 0 and 1, whose nodes are samples, are made and, when askLLDB,
// compared with LLDB's own (a child of LLDB's that is a copy, without an address of
// its own, is compared but for its address). Elements whose type alone says how they
// are shown (a struct without summary, value or synthetic children, such as a map's
// pairs) are made as siblings of the first. Nothing when the samples differ.
std::optional<std::vector<Protocol::Variable>> ReadNodeElements(lldb::SBValue container, ElementPlace place,
    const std::vector<lldb::addr_t>& samples, const std::vector<lldb::addr_t>& nodes, uint64_t begin, bool askLLDB,
    const MakeVariable& makeVariable, const MakeSiblingVariable& makeSibling);

}  // namespace Dap

#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "protocol/InspectionRecords.h"

namespace Dap {

// How the generic path turns one child value into a variable.
using MakeVariable = std::function<Protocol::Variable(lldb::SBValue)>;

// The children [begin, end) of a value with total children, read in one memory read
// when they lie back to back in memory and are plain integers (a C array, a vector):
// asking LLDB for each child of a large container costs milliseconds per hundred
// children and a child value cache of kilobytes per child. The variables equal the
// generic path's: all fields but name, value, evaluate name and address come from
// the generic variable of child 0, and children 0, total / 2 and total - 1 are built
// both ways and compared. Nothing when any of this does not hold; the caller then
// takes the generic path.
std::optional<std::vector<Protocol::Variable>> ReadContiguousChildren(lldb::SBValue value, uint32_t total,
    uint32_t begin, uint32_t end, const MakeVariable& makeVariable);

}  // namespace Dap

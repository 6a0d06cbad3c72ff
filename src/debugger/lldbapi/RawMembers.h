#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace Dap {

// The member reached from value by names, each a member of the one before (members
// of base classes included); invalid when one is missing.
lldb::SBValue RawMember(lldb::SBValue value, std::initializer_list<const char*> names);

// The value as an unsigned number; nothing when it is invalid or cannot be read.
std::optional<uint64_t> RawUnsigned(lldb::SBValue value);

// The type of the object that value is, points to or refers to, unqualified.
lldb::SBType ObjectType(lldb::SBValue value);

}  // namespace Dap

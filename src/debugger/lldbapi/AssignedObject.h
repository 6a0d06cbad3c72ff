#pragma once

#include <lldb/API/LLDB.h>

namespace Dap {

// What assigning a value writes. As in C++, assigning a reference assigns the object
// it refers to; LLDB itself would write the new value over the reference, so that the
// program then follows it to a wrong address.
lldb::SBValue AssignedObject(lldb::SBValue value);

// Whether the value's type is const, so that a reference to it cannot assign it.
bool IsConstObject(lldb::SBValue value);

}  // namespace Dap

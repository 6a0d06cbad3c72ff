#pragma once

#include <lldb/API/LLDB.h>

#include <string>

namespace Dap {

// A name of the frame's variables: locals first, then arguments, globals, statics,
// earlier results and thread-locals; invalid when the name is none of them.
lldb::SBValue FindVariableInFrame(const lldb::SBFrame& frame, const std::string& name);

// A name of the frame's variables and only last an expression for LLDB to evaluate,
// so a variable name is never evaluated as an expression.
lldb::SBValue FindValueInFrame(const lldb::SBFrame& frame, const std::string& name);

}  // namespace Dap

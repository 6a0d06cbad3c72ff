#pragma once

#include <lldb/API/LLDB.h>

#include <string>

namespace Dap {

// The whole path of a file LLDB names, as long as the system allows a path to be;
// "" when it names none.
std::string FileSpecPath(const lldb::SBFileSpec& file);

}  // namespace Dap

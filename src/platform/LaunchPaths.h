#pragma once

#include <optional>
#include <string>

namespace Dap {

// Why a local program cannot be started from the file at path ("the program does
// not exist", "... is not a regular file", "... is not executable"), or nothing
// when it can. Symbolic links are followed, as the start follows them.
std::optional<std::string> ProgramRefusal(const std::string& path);

// Why a program cannot be started in the directory at path ("the working directory
// ... does not exist", "... is not a directory"), or nothing when it can.
std::optional<std::string> WorkingDirectoryRefusal(const std::string& path);

}  // namespace Dap

#pragma once

#include <string>
#include <vector>

namespace Dap::CommonUtils {

int GetCurrentPid();
// Runs command through the shell and appends its output lines (without "\n") to lines;
// lines longer than 1023 bytes arrive in pieces. False when the shell cannot be started.
bool ExecShellCmdWithResult(const std::string& command, std::vector<std::string>& lines);
// length random characters from A-Z, a-z and 0-9; below 1 logs a warning and gives "".
std::string GenRandomString(int length);

}  // namespace Dap::CommonUtils

#pragma once

#include <string>
#include <vector>

namespace Dap::Test {

struct ProcessResult {
    int exitCode = -1;     // 0 to 255 when the process exited
    int signal = 0;        // the signal that ended it, 0 when it exited
    std::string output;    // its standard output
    std::string errors;    // its standard error
};

// Runs program with args in cwd, standard input from /dev/null, and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
    const std::string& cwd);

}  // namespace Dap::Test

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

enum class Stdio {
    // Standard input from /dev/null, standard output to a file.
    DEV_NULL,
    // Standard input a pipe whose writing end is closed at once (end of input), standard
    // output a pipe read to its end: what a DAP client gives an adapter that it starts.
    CLOSED_PIPES,
};

// Runs program with args in cwd and waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
    const std::string& cwd, Stdio stdio = Stdio::DEV_NULL);

}  // namespace Dap::Test

#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/ProcessLeftovers.h"

namespace Dap::Test {

// A program that runs beside the test in a working directory of the test's
// choice, with its standard input and output on /dev/null. It is killed and reaped
// when the object goes, unless it has ended already; when it had ended by itself in a
// failing test, how it ended and its standard error are added to the test's message.
class BackgroundProcess {
public:
    BackgroundProcess(const std::string& program, const std::vector<std::string>& args, const std::string& cwd);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // -1 when it could not be started.
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    ProcessLeftovers leftovers_;
};

}  // namespace Dap::Test

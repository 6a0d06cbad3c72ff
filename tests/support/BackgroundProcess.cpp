/*
 * Starts a program with fork and execv and ends it with the object. The constructor builds a
 * null-terminated argument vector and points the child's standard input and output at /dev/null.
 * It points standard error at the leftovers' file when there is one, otherwise at /dev/null.
 */
#include "support/BackgroundProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Dap::Test {

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
    const std::string& cwd)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        int null = open("/dev/null", O_RDWR);
        const int err = leftovers_.StandardError() >= 0 ? leftovers_.StandardError() : null;
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) {
            _exit(127);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    leftovers_.Started(pid_, "");
}

BackgroundProcess::~BackgroundProcess()
{
    if (pid_ <= 0) {
        return;
    }
    int status = 0;
    // WNOHANG only checks: a status here means the program ended by itself; otherwise it is still
    // running and is killed and reaped below.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        leftovers_.Ended(status);
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "What the background program left:\n" << leftovers_.Report();
        }
        return;
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

}  // namespace Dap::Test

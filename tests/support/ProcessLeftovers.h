#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace Dap::Test {

// What a process started by a test leaves when it ends: how it ended (its exit status
// or signal), the tail of its standard error, and its log and any crash report of its log
// directory. A test that fails keeps them in the test program's log directory (kept for
// a failed run) and prints them in its message, so that an adapter that ended early
// under load can be told from one that the kernel killed for memory.
class ProcessLeftovers {
public:
    ProcessLeftovers();
    ~ProcessLeftovers();
    ProcessLeftovers(const ProcessLeftovers&) = delete;
    ProcessLeftovers& operator=(const ProcessLeftovers&) = delete;

    // An anonymous file for the child's descriptor 2, or -1.
    int StandardError() const { return standardError_; }
    // Called as the child is started; empty when it writes no log.
    void Started(pid_t pid, const std::string& logDirectory);
    // The wait status of the reaped child.
    void Ended(int waitStatus) { waitStatus_ = waitStatus; }
    std::optional<int> WaitStatus() const { return waitStatus_; }
    // Something the test saw of the child's end (its output ended, its input refused a
    // write), with the time since the start; the first note of each kind is kept.
    void Note(const std::string& what);

    // Copies everything into a directory that outlives the test and describes it.
    std::string Report();

private:
    int standardError_ = -1;
    pid_t pid_ = -1;
    std::string logDirectory_;
    std::optional<int> waitStatus_;
    std::chrono::steady_clock::time_point startedAt_;
    long oomKillsAtStart_ = 0;
    std::string notes_;
};

// How a wait status says the process ended: "exit status 1", "signal 9 (Killed)".
std::string DescribeWaitStatus(int waitStatus);

}  // namespace Dap::Test

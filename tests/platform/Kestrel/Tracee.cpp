#include "Tracee.h"

#include <cerrno>
#include <csignal>
#include <cstdint>

#include <sys/ptrace.h>
#include <sys/wait.h>

namespace KestrelTest {

namespace {

// How a stop at a system call shows (PTRACE_O_TRACESYSGOOD).
constexpr int kSystemCallStop = SIGTRAP | 0x80;

Tracee::Stop WaitForStop(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return {};
        }
    }
    if (!WIFSTOPPED(status)) {
        return {};
    }
    return {true, WSTOPSIG(status), (status >> 16) != 0};
}

// The signal the child gets when it goes on from the stop: the one that stopped
// it, none after a stop of the tracing.
void* SignalToPassOn(const Tracee::Stop& stop)
{
    const bool tracing = stop.event || stop.signal == SIGTRAP || stop.signal == kSystemCallStop;
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(tracing ? 0 : stop.signal));
}

}  // namespace

Tracee::Stop Tracee::Resume(__ptrace_request request)
{
    if (ptrace(request, pid_, nullptr, signalToPassOn_) != 0) {
        return {};
    }
    const Stop stop = WaitForStop(pid_);
    signalToPassOn_ = SignalToPassOn(stop);
    return stop;
}

Tracee::~Tracee()
{
    if (pid_ >= 0) {
        ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
    }
}

bool Tracee::Seize(pid_t pid)
{
    const auto options = reinterpret_cast<void*>(static_cast<std::intptr_t>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    if (ptrace(PTRACE_SEIZE, pid, nullptr, options) != 0) {
        return false;
    }
    pid_ = pid;
    // Stopped once, it goes on only as the tracing lets it.
    return ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) == 0 && WaitForStop(pid).stopped;
}

bool Tracee::RunPastSystemCall(long nr, unsigned long long arg)
{
    bool inCall = false;
    for (;;) {
        const Stop stop = Resume(PTRACE_SYSCALL);
        if (!stop.stopped) {
            return false;
        }
        if (stop.signal != kSystemCallStop) {
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, reinterpret_cast<void*>(sizeof info), &info) <= 0) {
            return false;
        }
        if (inCall && info.op == PTRACE_SYSCALL_INFO_EXIT) {
            return true;
        }
        inCall = info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == static_cast<std::uint64_t>(nr) &&
                 info.entry.args[1] == arg;
    }
}

bool Tracee::StepUntil(const std::function<bool()>& done, long maxSteps)
{
    for (long step = 0; step < maxSteps; ++step) {
        if (done()) {
            return true;
        }
        if (!Resume(PTRACE_SINGLESTEP).stopped) {
            return false;
        }
    }
    return done();
}

void Tracee::End(int signal)
{
    kill(pid_, signal);
    // The signal waits while the child is stopped; it takes it as it goes on,
    // before its next instruction.
    ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
    pid_ = -1;
}

}  // namespace KestrelTest

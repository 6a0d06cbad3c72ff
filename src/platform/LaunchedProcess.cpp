#include "platform/LaunchedProcess.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace Dap {
namespace {

constexpr int TERMINATION_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// A plain lock-free int, so that a signal handler may read it.
std::atomic<int> g_launchedProcess{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void OnTerminationSignal(int signal)
{
    KillLaunchedProcess();
    // SA_RESETHAND restored the default action: raising again ends the adapter as the
    // signal would have.
    raise(signal);
}

}  // namespace

bool HoldLaunchedProcess(pid_t pid)
{
    // Called through syscall: Debian's glibc 2.36 declares its wrappers without C linkage for C++.
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    const int previous = g_launchedProcess.exchange(process);
    if (previous >= 0) {
        close(previous);
    }
    return process >= 0;
}

bool KillLaunchedProcess()
{
    const int process = g_launchedProcess.load();
    return process >= 0 && syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0) == 0;
}

void KillLaunchedProcessOnTermination()
{
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : TERMINATION_SIGNALS) {
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace Dap

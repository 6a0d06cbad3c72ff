#include "platform/LaunchedProcess.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

namespace Dap {
namespace {

constexpr int TERMINATION_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// A plain lock-free int, so that a signal handler may read it.
std::atomic<int> g_launchedProcess{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// The listener and the message thread both follow what LLDB debugs.
std::mutex g_holdMutex;
pid_t g_heldPid = 0;  // under g_holdMutex

// The signal that asked the adapter to end while it held no program, or 0.
volatile std::sig_atomic_t g_terminationSignal = 0;

// A program LLDB started is killed and the adapter ends at once. Any other is let go
// by LLDB, which a handler cannot call: the adapter's main thread ends the session and
// then the adapter (EndAsSignalled).
void OnTerminationSignal(int signal)
{
    if (KillLaunchedProcess()) {
        // SA_RESETHAND restored the default action: raising again ends the adapter as the
        // signal would have.
        raise(signal);
        return;
    }
    g_terminationSignal = signal;
}

// Called through syscall: Debian's glibc 2.36 declares its wrappers without C linkage for C++.
int OpenProcess(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

bool SendSignal(int process, int signal)
{
    return process >= 0 && syscall(SYS_pidfd_send_signal, process, signal, nullptr, 0) == 0;
}

// A field of the process's status ("PPid", "TracerPid"); 0 when it cannot be read.
pid_t StatusField(pid_t pid, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string prefix = name + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0) {
            return static_cast<pid_t>(std::atoi(line.c_str() + prefix.size()));
        }
    }
    return 0;
}

// A debugger that starts a program forks it and traces it from its start; one that
// attaches traces a process that someone else started; one that lets go traces it no more.
bool StartedByOurDebugger(pid_t pid)
{
    const pid_t tracer = StatusField(pid, "TracerPid");
    return tracer > 0 && tracer == StatusField(pid, "PPid") && StatusField(tracer, "PPid") == getpid();
}

// Under g_holdMutex.
void Replace(int process, pid_t pid)
{
    const int previous = g_launchedProcess.exchange(process);
    if (previous >= 0) {
        close(previous);
    }
    g_heldPid = pid;
}

}  // namespace

bool HoldLaunchedProcess(pid_t pid)
{
    std::lock_guard<std::mutex> lock(g_holdMutex);
    if (pid == g_heldPid && SendSignal(g_launchedProcess.load(), 0)) {
        return true;
    }
    const int process = OpenProcess(pid);
    // Still alive once its status was read: the status was that very process's.
    if (process >= 0 && StartedByOurDebugger(pid) && SendSignal(process, 0)) {
        Replace(process, pid);
        return true;
    }
    if (process >= 0) {
        close(process);
    }
    Replace(-1, 0);
    return false;
}

void ReleaseLaunchedProcess()
{
    std::lock_guard<std::mutex> lock(g_holdMutex);
    Replace(-1, 0);
}

bool KillLaunchedProcess()
{
    return SendSignal(g_launchedProcess.load(), SIGKILL);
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

bool TerminationRequested()
{
    return g_terminationSignal != 0;
}

void EndAsSignalled()
{
    if (const int signal = g_terminationSignal; signal != 0) {
        std::signal(signal, SIG_DFL);
        raise(signal);
    }
}

}  // namespace Dap

/*
 * Finds out once whether a write watch set through the x86-64 debug registers really traps. A
 * traced child stops, and the parent writes the watched address and the watch bits into its
 * registers. The child is then let run and must stop with SIGTRAP at its write. The answer, empty
 * or the reason, is kept in a function-local static.
 */
#include "support/HardwareWatchpoints.h"

#include <csignal>
#include <cstddef>
#include <cstring>

#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Dap::Test {
namespace {

#if defined(__x86_64__)

volatile int watchedByProbe = 0;

// Debug register 7: slot 0 enabled locally, for writes, 4 bytes wide.
constexpr unsigned long WRITE_4_BYTES_IN_SLOT_0 = 1UL | (1UL << 16) | (3UL << 18);

bool PokeDebugRegister(pid_t child, int index, unsigned long value)
{
    // The debug registers follow one another in struct user from u_debugreg on, one unsigned long
    // each; index 0 holds the address and index 7 the control bits.
    const auto offset = offsetof(struct user, u_debugreg) + index * sizeof(unsigned long);
    return ptrace(PTRACE_POKEUSER, child, reinterpret_cast<void*>(offset), reinterpret_cast<void*>(value)) == 0;
}

// The child stops itself, is given a write watch on watchedByProbe, and writes it.
std::string Probe()
{
    const pid_t child = fork();
    if (child < 0) {
        return std::string("fork failed: ") + std::strerror(errno);
    }
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        // Stopping itself before the write gives the parent a stopped tracee whose registers it
        // may set.
        raise(SIGSTOP);
        watchedByProbe = 1;
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string missing;
    if (!WIFSTOPPED(status)) {
        missing = "the probe's child could not be traced";
    } else if (!PokeDebugRegister(child, 0, reinterpret_cast<unsigned long>(&watchedByProbe)) ||
        !PokeDebugRegister(child, 7, WRITE_4_BYTES_IN_SLOT_0)) {
        missing = std::string("the debug registers cannot be set: ") + std::strerror(errno);
    } else {
        ptrace(PTRACE_CONT, child, nullptr, nullptr);
        waitpid(child, &status, 0);
        if (!WIFSTOPPED(status) || WSTOPSIG(status) != SIGTRAP) {
            missing = "the debug registers take a write watch but the watched write does not trap "
                      "(a virtual machine without hardware watchpoints)";
        }
    }
    // Unless the child wrote without trapping and exited, it is still stopped, at its first stop
    // or at the trap, and is killed and reaped so that no traced child is left.
    if (!WIFEXITED(status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    return missing;
}

#else

// Elsewhere the tests that need watchpoints run and show whether they stop.
std::string Probe()
{
    return "";
}

#endif

}  // namespace

const std::string& MissingHardwareWatchpoints()
{
    static const std::string missing = Probe();
    return missing;
}

}  // namespace Dap::Test

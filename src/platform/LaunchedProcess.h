#pragma once

#include <sys/types.h>

namespace Dap {

// The program the adapter launched on this machine, held so that it never outlives the
// adapter: it is killed where LLDB cannot end it (a request that keeps LLDB busy when the
// session ends, a crash, a signal that ends the adapter). It is held as a process file
// descriptor, which names that very process: a pid the system has given to another
// process since is never signalled.

// Holds pid as the launched program, in place of the one held before; false when the
// process cannot be held (it has ended already).
bool HoldLaunchedProcess(pid_t pid);

// Kills the program held; true when it still ran. Async-signal-safe.
bool KillLaunchedProcess();

// SIGTERM, SIGHUP, SIGINT and SIGQUIT kill the program held before they end the adapter.
void KillLaunchedProcessOnTermination();

}  // namespace Dap

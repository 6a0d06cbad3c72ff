#pragma once

#include <sys/types.h>

namespace Dap {

// The program that the adapter's debugger launched on this machine and debugs now, held
// so that it never outlives the adapter: it is killed where LLDB cannot end it (a request
// that keeps LLDB busy when the session ends, a crash, a signal that ends the adapter).
// It is held as a process file descriptor, which names that very process: a pid the
// system has given to another process since is never signalled. A process the debugger
// attached to, or one it has let go, is never held.

// Holds pid in place of the one held before when it is a program that the adapter's
// debugger started: the child of the process that traces it, itself a child of the
// adapter (LLDB's server). Anything else (a process it attached to or let go, one that
// has ended) is not held, and nothing is held then. True when pid is held.
bool HoldLaunchedProcess(pid_t pid);

// Lets go of the program held, which is then left as it is.
void ReleaseLaunchedProcess();

// Kills the program held; true when it still ran. Async-signal-safe.
bool KillLaunchedProcess();

// SIGTERM, SIGHUP, SIGINT and SIGQUIT kill the program held and end the adapter. When
// no program is held, they only ask the adapter to end (TerminationRequested): its
// sessions end first, so that LLDB lets go of a program it attached to. The same signal
// again then ends the adapter at once.
void KillLaunchedProcessOnTermination();

// Whether one of those signals has asked the adapter to end.
bool TerminationRequested();

// Ends the adapter by the signal that asked it to end, if any; returns otherwise.
void EndAsSignalled();

}  // namespace Dap

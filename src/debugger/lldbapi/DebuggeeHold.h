#pragma once

#include <lldb/API/LLDB.h>

namespace Dap {

// The program the adapter holds, to end it with the adapter, is the process that LLDB
// debugs now when LLDB started it on this machine: the first launch, and a program that
// a console command starts anew ("process launch", "run") after the first has ended.
// A process LLDB attached to, one it has let go ("process detach") and one that has
// ended are not held. The hold follows LLDB's process events and the target's process
// after each request, since a console command may start, end or let go of a program
// while the listener does not run.

// Whether the target's processes run on this machine, where their pids are this machine's.
bool RunsOnThisMachine(lldb::SBTarget target);

// After a request: the target's process as it is now.
void HoldDebuggee(lldb::SBTarget target);

// On the listener: a state change of a process, unless the target debugs another one by
// now (the event is then about a process that is gone).
void HoldDebuggee(lldb::SBTarget target, const lldb::SBEvent& stateChange);

}  // namespace Dap

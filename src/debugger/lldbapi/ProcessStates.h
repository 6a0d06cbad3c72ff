#pragma once

#include <lldb/API/LLDB.h>

namespace Dap {

// Whether LLDB holds the process: it runs or LLDB holds it stopped; not before it
// runs, nor once it has exited or been let go.
inline bool IsDebugged(lldb::StateType state)
{
    return lldb::SBDebugger::StateIsRunningState(state) || state == lldb::eStateStopped ||
        state == lldb::eStateCrashed || state == lldb::eStateSuspended;
}

inline bool IsDebugged(lldb::SBProcess process)
{
    return process.IsValid() && IsDebugged(process.GetState());
}

}  // namespace Dap

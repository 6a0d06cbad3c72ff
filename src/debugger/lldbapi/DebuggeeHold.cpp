/*
 * Keeps the adapter's hold on its launched program in step with LLDB. Both HoldDebuggee forms end
 * in Follow, which holds the process by its pid while it is debugged and runs on this machine, and
 * releases the hold otherwise.
 */
#include "debugger/lldbapi/DebuggeeHold.h"

#include <cstring>

#include "debugger/lldbapi/ProcessStates.h"
#include "platform/LaunchedProcess.h"

namespace Dap {
namespace {

void Follow(lldb::SBTarget& target, lldb::SBProcess process, lldb::StateType state)
{
    if (process.IsValid() && IsDebugged(state) && RunsOnThisMachine(target)) {
        HoldLaunchedProcess(static_cast<pid_t>(process.GetProcessID()));
    } else {
        ReleaseLaunchedProcess();
    }
}

}  // namespace

bool RunsOnThisMachine(lldb::SBTarget target)
{
    // The names are compared because on a remote platform the pid would name some unrelated local
    // process.
    const char* platform = target.GetPlatform().GetName();
    const char* host = lldb::SBPlatform::GetHostPlatform().GetName();
    return platform != nullptr && host != nullptr && std::strcmp(platform, host) == 0;
}

void HoldDebuggee(lldb::SBTarget target)
{
    lldb::SBProcess process = target.GetProcess();
    Follow(target, process, process.GetState());
}

void HoldDebuggee(lldb::SBTarget target, const lldb::SBEvent& stateChange)
{
    lldb::SBProcess process = lldb::SBProcess::GetProcessFromEvent(stateChange);
    if (process.GetUniqueID() != target.GetProcess().GetUniqueID()) {
        return;
    }
    Follow(target, process, lldb::SBProcess::GetStateFromEvent(stateChange));
}

}  // namespace Dap

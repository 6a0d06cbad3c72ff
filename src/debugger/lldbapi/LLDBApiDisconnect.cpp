// The tear-down of LLDB: an attached debuggee is resumed and detached, a remote
// platform is disconnected and the LLDB debugger destroyed (which ends a launched
// debuggee). "disconnect" asks for it, and so does a client that goes away without
// it; after "disconnect" the session hears of the exit before the response goes out.
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "debugger/lldbapi/LLDBApiEventHandler.h"
#include "platform/LaunchedProcess.h"
#include "protocol/LifecycleResponses.h"

namespace Dap {
namespace {

std::string TextOf(const lldb::SBError& error)
{
    const char* text = error.GetCString();
    return text != nullptr ? text : "";
}

bool IsAlive(lldb::SBProcess process)
{
    const lldb::StateType state = process.GetState();
    return process.IsValid() && (lldb::SBDebugger::StateIsRunningState(state) || state == lldb::eStateStopped ||
        state == lldb::eStateCrashed || state == lldb::eStateSuspended);
}

}  // namespace

std::optional<std::string> LLDBApiDebugger::EndDebugging()
{
    lldb::SBProcess process = sbTarget.GetProcess();
    if (settings.requestKind == DebuggerSettings::REQUEST_ATTACH) {
        if (debuggeeState == DEBUGGEE_STOPPED) {
            sbTarget.DisableAllBreakpoints();
            lldb::SBError resumed = process.Continue();
            if (resumed.Fail()) {
                LOGE("failed to continue: ", TextOf(resumed));
            }
        }
        lldb::SBError detached = process.Detach(false);
        if (detached.Fail()) {
            LOGE("failed to detach: ", TextOf(detached));
            sbDebugger.GetSelectedPlatform().DisconnectRemote();
            return TextOf(detached);
        }
    }
    if (settings.remoteKind == DebuggerSettings::DEBUGGER_SERVER_REMOTE) {
        sbDebugger.GetSelectedPlatform().DisconnectRemote();
        LOGI("Disconnect from ", settings.remoteAddress);
    }
    lldb::SBDebugger::Destroy(sbDebugger);
    ForgetDestroyedTarget();
    return std::nullopt;
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Disconnect(RequestPtr request)
{
    auto response = std::make_unique<Protocol::DisconnectResponse>();
    const int seq = static_cast<int>(request->seq);
    if (std::optional<std::string> failure = EndDebugging()) {
        messageHandler->OnDebuggerExit(-1);
        return CompleteFailureResponse(response, *failure, seq);
    }
    messageHandler->OnDebuggerExit(0);
    return CompleteSuccessResponse(response, seq);
}

// The session ends without "disconnect" (the client went away): a debuggee is not left
// running, untraced, after the program ends, nor left stopped at breakpoints it would trap on.
// While a request keeps LLDB busy its tear-down cannot run: a launched debuggee is then
// killed by its process id, and an attached one is left as it is.
void LLDBApiDebugger::Stop()
{
    std::unique_lock<std::timed_mutex> lock(requestMutex, REQUEST_END_WAIT);
    if (!lock.owns_lock()) {
        if (KillLaunchedProcess()) {
            LOGE("A request is still running at the end of the session: the launched debuggee is killed.");
        } else {
            LOGE("A request is still running at the end of the session: the debuggee is left as it is.");
        }
        return;
    }
    if (!sbDebugger.IsValid() || !IsAlive(sbTarget.GetProcess())) {
        return;
    }
    LOGI("The session ends without disconnect: the debuggee is ended or detached.");
    EndDebugging();
}

// LLDB's target outlives its destroyed debugger but may not be used any more: a
// later request finds no target and fails as LLDB reports for one. The listener
// is kept from handling an event while the target changes under it.
void LLDBApiDebugger::ForgetDestroyedTarget()
{
    std::unique_lock<std::mutex> quiet = eventHandler ? eventHandler->HoldEvents() : std::unique_lock<std::mutex>();
    sbTarget = lldb::SBTarget();
    variableReferences.Clear();
    disassemblyManager = DisassemblyManager(sbTarget);
}

}  // namespace Dap

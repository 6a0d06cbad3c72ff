// The tear-down of LLDB: an attached debuggee is resumed and detached, a remote
// platform is disconnected and the LLDB debugger destroyed (which ends a launched
// debuggee). "disconnect" asks for it, and so does a client that goes away without
// it; after "disconnect" the session hears of the exit before the response goes out.
#include <chrono>
#include <thread>

#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "debugger/lldbapi/LLDBApiEventHandler.h"
#include "platform/LaunchedProcess.h"
#include "protocol/LifecycleResponses.h"

namespace Dap {
namespace {

// How long the tear-down waits for a launched program it paused to stop.
constexpr std::chrono::seconds PAUSE_WAIT{3};
constexpr std::chrono::milliseconds PAUSE_POLL{10};
// How long it waits for the event listener to leave LLDB: its wait for events ends
// every second.
constexpr std::chrono::seconds LISTENER_END_WAIT{5};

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
    if (settings.requestKind != DebuggerSettings::REQUEST_ATTACH) {
        StopRunningLaunchedProcess(process);
    }
    if (eventHandler && !eventHandler->StopListenerAndWait(LISTENER_END_WAIT)) {
        LOGW("The event listener is still in LLDB as the debugger is destroyed.");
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

// LLDB's tear-down interrupts a running program and waits for it to stop, but it
// ignores an interrupt that comes while it holds the program to evaluate a breakpoint
// condition, and then waited 20 s for a stop that never came (killing the program
// instead cost 5 s more when it died in the middle of a condition). A launched program
// is paused first, as a pause request does, which sends the interrupt again once LLDB
// resumes by itself; the client is not told of that stop. One that does not stop in
// time is killed.
void LLDBApiDebugger::StopRunningLaunchedProcess(lldb::SBProcess process)
{
    if (debuggeeState != DEBUGGEE_RUNNING) {
        return;
    }
    if (eventHandler) {
        eventHandler->EndStopReports();
    }
    runRequests.Pause(process);
    // The listener marks the stop once LLDB is done with it; LLDB's own state reads
    // "stopped" already while it evaluates a condition, before it resumes by itself,
    // so it is not what tells whether the program runs.
    const auto deadline = std::chrono::steady_clock::now() + PAUSE_WAIT;
    while (debuggeeState == DEBUGGEE_RUNNING) {
        if (std::chrono::steady_clock::now() >= deadline) {
            LOGW("The launched debuggee did not stop for the end of the session: it is killed.");
            KillLaunchedProcess();
            return;
        }
        std::this_thread::sleep_for(PAUSE_POLL);
    }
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

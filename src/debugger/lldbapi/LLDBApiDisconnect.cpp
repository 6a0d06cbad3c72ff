// The tear-down of LLDB: the debuggee is ended or detached, a remote platform is
// disconnected and the LLDB debugger destroyed. "disconnect" asks for it, and so does
// a client that goes away without it; "disconnect" also ends the session: its answer,
// then "terminated", are the session's last messages.
#include <chrono>
#include <thread>

#include "debugger/lldbapi/DebuggeeHold.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "debugger/lldbapi/LLDBApiEventHandler.h"
#include "debugger/lldbapi/ProcessStates.h"
#include "platform/LaunchedProcess.h"
#include "protocol/LifecycleRequests.h"
#include "protocol/LifecycleResponses.h"

namespace Dap {
namespace {

// How long the tear-down waits for a program it paused to stop.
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

}  // namespace

// Unless the client says otherwise, a program the session launched ends with it and
// one it attached to runs on. A running program is paused first and the listener
// stopped before LLDB lets it go: a stop reported now would only disturb the end.
std::optional<std::string> LLDBApiDebugger::EndDebugging(std::optional<bool> terminateDebuggee)
{
    const bool attached = settings.requestKind == DebuggerSettings::REQUEST_ATTACH;
    const bool terminate = terminateDebuggee.value_or(!attached);
    lldb::SBProcess process = sbTarget.GetProcess();
    const bool paused = PauseForEnd(process);
    if (!paused && terminate && !attached && KillLaunchedProcess()) {
        LOGW("The launched debuggee did not stop for the end of the session: it is killed.");
    }
    if (eventHandler && !eventHandler->StopListenerAndWait(LISTENER_END_WAIT)) {
        LOGW("The event listener is still in LLDB as the debugger is destroyed.");
    }
    std::optional<std::string> failure = terminate ? TerminateDebuggee(process) : DetachDebuggee(process, paused);
    if (failure) {
        sbDebugger.GetSelectedPlatform().DisconnectRemote();
        return failure;
    }
    if (settings.remoteKind == DebuggerSettings::DEBUGGER_SERVER_REMOTE) {
        sbDebugger.GetSelectedPlatform().DisconnectRemote();
        LOGI("Disconnect from ", settings.remoteAddress);
    }
    lldb::SBDebugger::Destroy(sbDebugger);
    ForgetDestroyedTarget();
    return std::nullopt;
}

// Our breakpoints are taken out of the stopped program, which runs on once LLDB lets
// it go. An attached program is always detached, and LLDB's text says why it could
// not be; a launched one only while it lives.
std::optional<std::string> LLDBApiDebugger::DetachDebuggee(lldb::SBProcess process, bool paused)
{
    if (settings.requestKind != DebuggerSettings::REQUEST_ATTACH && !IsDebugged(process)) {
        return std::nullopt;
    }
    // A running program's breakpoints cannot be taken out without stopping it: LLDB's
    // detach does that itself.
    if (paused) {
        sbTarget.DisableAllBreakpoints();
    }
    lldb::SBError detached = process.Detach(false);
    if (detached.Fail()) {
        LOGE("failed to detach: ", TextOf(detached));
        return TextOf(detached);
    }
    return std::nullopt;
}

std::optional<std::string> LLDBApiDebugger::TerminateDebuggee(lldb::SBProcess process)
{
    if (!IsDebugged(process)) {
        return std::nullopt;
    }
    lldb::SBError killed = process.Kill();
    if (killed.Fail()) {
        LOGE("failed to terminate: ", TextOf(killed));
        return TextOf(killed);
    }
    return std::nullopt;
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Disconnect(RequestPtr request)
{
    auto response = std::make_unique<Protocol::DisconnectResponse>();
    const int seq = static_cast<int>(request->seq);
    const auto* typed = dynamic_cast<const Protocol::DisconnectRequest*>(request.get());
    std::optional<bool> terminateDebuggee;
    if (typed != nullptr && typed->arguments) {
        terminateDebuggee = typed->arguments->terminateDebuggee;
    }
    const std::optional<std::string> failure = EndDebugging(terminateDebuggee);
    ResponsePtr answer =
        failure ? CompleteFailureResponse(response, *failure, seq) : CompleteSuccessResponse(response, seq);
    // A client that ends the adapter once it has the answer finds the program let go or ended.
    HoldDebuggee(sbTarget);
    SendResponse(*answer);
    // The session ends with the message that follows the exit notice: a client that waits
    // for "terminated", or for the adapter's end, sees the session over.
    messageHandler->OnDebuggerExit(failure ? -1 : 0);
    if (eventHandler) {
        eventHandler->SendTerminatedEvent(false);
    }
    return nullptr;
}

// The session ends without "disconnect" (the client went away, or a signal ends the
// adapter): a debuggee is not left running, untraced, after the program ends, nor left
// stopped at breakpoints it would trap on. While a request keeps LLDB busy its tear-down
// cannot run: a launched debuggee is then killed by its process id, and an attached one
// is left as it is.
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
    if (!sbDebugger.IsValid() || !IsDebugged(sbTarget.GetProcess())) {
        return;
    }
    LOGI("The session ends without disconnect: the debuggee is ended or detached.");
    // A signal that ends the adapter has killed a program that LLDB started here already;
    // one it attached to here is let go, as "disconnect" lets it go.
    std::optional<bool> terminate;
    if (TerminationRequested() && RunsOnThisMachine(sbTarget)) {
        terminate = false;
    }
    EndDebugging(terminate);
}

// LLDB's own detach and kill interrupt a running program and wait for it to stop, but
// they ignore an interrupt that comes while LLDB holds the program to evaluate a
// breakpoint condition, and then waited 20 s for a stop that never came (and a detach
// that gave up left the breakpoint's trap in the program). The program is paused
// first, as a pause request does, which sends the interrupt again once LLDB resumes by
// itself; the client is not told of that stop. False when it does not stop in time.
bool LLDBApiDebugger::PauseForEnd(lldb::SBProcess process)
{
    if (debuggeeState != DEBUGGEE_RUNNING || !IsDebugged(process)) {
        return true;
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
            LOGW("The debuggee did not stop for the end of the session.");
            return false;
        }
        std::this_thread::sleep_for(PAUSE_POLL);
    }
    return true;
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

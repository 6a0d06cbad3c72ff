#include "debugger/lldbapi/LLDBApiEventHandler.h"

#include <map>
#include <thread>
#include <utility>

#include "common/Log.h"
#include "debugger/lldbapi/DebuggeeHold.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "platform/AlternateSignalStack.h"

namespace Dap {
namespace {

constexpr uint32_t ALL_TARGET_EVENTS = 31;  // breakpoint, modules loaded and unloaded, watchpoint, symbols
constexpr uint32_t WAIT_SECONDS = 1;
// How often a listener that waits for a request to end looks whether it was stopped.
constexpr std::chrono::milliseconds REQUEST_END_POLL{100};
// The one event of the listener's own broadcaster, which wakes it.
constexpr uint32_t WAKE_EVENT = 1;

std::string NameOf(const std::map<uint32_t, const char*>& names, uint32_t value, const char* unknown)
{
    auto found = names.find(value);
    return found != names.end() ? found->second : unknown;
}

const std::map<uint32_t, const char*> PROCESS_EVENT_NAMES = {{lldb::SBProcess::eBroadcastBitStateChanged,
    "eBroadcastBitStateChanged"}, {lldb::SBProcess::eBroadcastBitInterrupt, "eBroadcastBitInterrupt"},
    {lldb::SBProcess::eBroadcastBitSTDOUT, "eBroadcastBitSTDOUT"},
    {lldb::SBProcess::eBroadcastBitSTDERR, "eBroadcastBitSTDERR"},
    {lldb::SBProcess::eBroadcastBitProfileData, "eBroadcastBitProfileData"},
    {lldb::SBProcess::eBroadcastBitStructuredData, "eBroadcastBitStructuredData"}};

const std::map<uint32_t, const char*> STATE_NAMES = {{lldb::eStateInvalid, "eStateInvalid"},
    {lldb::eStateUnloaded, "eStateUnloaded"}, {lldb::eStateConnected, "eStateConnected"},
    {lldb::eStateAttaching, "eStateAttaching"}, {lldb::eStateLaunching, "eStateLaunching"},
    {lldb::eStateStopped, "eStateStopped"}, {lldb::eStateRunning, "eStateRunning"},
    {lldb::eStateStepping, "eStateStepping"}, {lldb::eStateCrashed, "eStateCrashed"},
    {lldb::eStateDetached, "eStateDetached"}, {lldb::eStateExited, "eStateExited"},
    {lldb::eStateSuspended, "eStateSuspended"}};

}  // namespace

LLDBApiEventHandler::LLDBApiEventHandler(std::shared_ptr<LLDBApiDebugger> owner) : debugger(std::move(owner)) {}

bool LLDBApiEventHandler::StartListener()
{
    if (isRunning) {
        errorMessage = "Event listener is already running now.";
    } else if (!debugger) {
        errorMessage = "LLDBApiDebugger isn't initialized!";
    } else if (!debugger->sbDebugger.GetListener().IsValid()) {
        errorMessage = "SBListener of debugger is invalid!";
    } else if (!ListenForTargetEvents()) {
        errorMessage = "SBListener of debugger cannot listen for target events!";
    } else {
        isRunning = true;
        // A thread of an earlier run that has not yet seen its stop ends at its next check.
        const uint64_t run = ++runs;
        std::lock_guard<std::mutex> threads(threadsMutex);
        ++liveThreads;
        StartThread([this, run] {
            ListenEvent(run);
            std::lock_guard<std::mutex> ended(threadsMutex);
            --liveThreads;
            threadsEnded.notify_all();
        }).detach();
        return true;
    }
    LOGE(errorMessage);
    return false;
}

void LLDBApiEventHandler::StopListener()
{
    if (!isRunning) {
        LOGI("Event listener is not running now.");
    }
    isRunning = false;
}

bool LLDBApiEventHandler::StopListenerAndWait(std::chrono::milliseconds bound)
{
    StopListener();
    // The listener sees its stop when its wait for events ends, at once for this one.
    wake.BroadcastEventByType(WAKE_EVENT);
    std::unique_lock<std::mutex> threads(threadsMutex);
    return threadsEnded.wait_for(threads, bound, [this] { return liveThreads == 0; });
}

// Target events are heard only from targets created after the registration, so it
// happens before "initialize" is answered and a launch can create the target. LLDB
// keeps it for the listener's life and refuses to make it twice, so a later run of
// the listener thread finds it made.
bool LLDBApiEventHandler::ListenForTargetEvents()
{
    if (!listensForTargetEvents) {
        lldb::SBListener listener = debugger->sbDebugger.GetListener();
        listensForTargetEvents = InitSBListener(listener);
    }
    return listensForTargetEvents;
}

bool LLDBApiEventHandler::InitSBListener(lldb::SBListener& listener)
{
    if (!listener.IsValid()) {
        LOGI("SBListener is invalid !");
        return false;
    }
    listener.StartListeningForEvents(wake, WAKE_EVENT);
    return ListenForErrorReports(listener) &&
        listener.StartListeningForEventClass(debugger->sbDebugger, lldb::SBTarget::GetBroadcasterClassName(),
            ALL_TARGET_EVENTS) != 0;
}

void LLDBApiEventHandler::ListenEvent(uint64_t run)
{
    LOGI("Event listener started.");
    lldb::SBListener listener = debugger->sbDebugger.GetListener();
    lldb::SBEvent event;
    lldb::SBStream description;
    while (true) {
        if (!listener.IsValid() || !isRunning || run != runs) {
            LOGI("Event listener exited.");
            return;
        }
        event.Clear();
        description.Clear();
        if (!listener.WaitForEvent(WAIT_SECONDS, event) || !event.IsValid()) {
            continue;
        }
        std::unique_lock<std::timed_mutex> requestsOut;
        if (AnnouncesModules(event) && !WaitRequestsOut(requestsOut, run)) {
            LOGI("Event listener exited.");
            return;
        }
        std::lock_guard<std::mutex> handling(handlingMutex);
        event.GetDescription(description);
        LOGI("Description of event: ", description.GetData() != nullptr ? description.GetData() : "");
        if (lldb::SBProcess::EventIsProcessEvent(event)) {
            HandleProcessEvent(event);
        } else if (lldb::SBBreakpoint::EventIsBreakpointEvent(event)) {
            HandleBreakpointEvent(event);
        } else if (lldb::SBWatchpoint::EventIsWatchpointEvent(event)) {
            HandleWatchpointEvent(event);
        } else if (lldb::SBTarget::EventIsTargetEvent(event) && !lldb::SBThread::EventIsThreadEvent(event)) {
            HandleTargetEvent(event);
        } else if (IsErrorReport(event)) {
            LogErrorReport(event);
        }
    }
}

// LLDB builds a module's sections when they are first asked for, and a reader that comes
// while another thread builds them reads a list being filled: the adapter died in LLDB
// when the listener read the program's module while the launch's creation of the target
// was still reading it. LLDB announces a module as it adds it, before that, so the
// listener reads an announced module only once no request works in LLDB.
bool LLDBApiEventHandler::AnnouncesModules(const lldb::SBEvent& event)
{
    return lldb::SBTarget::EventIsTargetEvent(event) && event.GetType() == lldb::SBTarget::eBroadcastBitModulesLoaded;
}

// Waits until no request runs and keeps it so in the lock; false when this run of the
// listener has been stopped meanwhile.
bool LLDBApiEventHandler::WaitRequestsOut(std::unique_lock<std::timed_mutex>& lock, uint64_t run)
{
    lock = std::unique_lock<std::timed_mutex>(debugger->requestMutex, std::defer_lock);
    while (!lock.try_lock_for(REQUEST_END_POLL)) {
        if (!isRunning || run != runs) {
            return false;
        }
    }
    return true;
}

void LLDBApiEventHandler::HandleProcessEvent(const lldb::SBEvent& event)
{
    LOGI("A process event occurred!");
    std::string name = NameOf(PROCESS_EVENT_NAMES, event.GetType(), "UnKnownProcessEvent");
    if (event.GetType() == lldb::SBProcess::eBroadcastBitStateChanged) {
        HandleProcessStateChangedEvent(event);
    } else if (event.GetType() == lldb::SBProcess::eBroadcastBitSTDOUT) {
        SendProcessOutput(lldb::SBProcess::GetProcessFromEvent(event), Protocol::OutputCategory::STDOUT);
    } else if (event.GetType() == lldb::SBProcess::eBroadcastBitSTDERR) {
        SendProcessOutput(lldb::SBProcess::GetProcessFromEvent(event), Protocol::OutputCategory::STDERR);
    }
    LOGI("Process event handle finished, event type is ", name);
}

void LLDBApiEventHandler::HandleProcessStateChangedEvent(const lldb::SBEvent& event)
{
    LOGI("Process state changed!");
    HoldDebuggee(debugger->sbTarget, event);
    lldb::StateType state = lldb::SBProcess::GetStateFromEvent(event);
    if (state == lldb::eStateStopped) {
        HandleStoppedEvent(event);
    } else if (state == lldb::eStateRunning) {
        SendContinuedEvent();
    } else if (state == lldb::eStateExited) {
        SendLastProcessOutput(lldb::SBProcess::GetProcessFromEvent(event));
        SendExitedEvent(event);
    }
    LOGI("Process state changed event handler finished, process state changed to", NameOf(STATE_NAMES, state, "Unknown"));
}

// The client hears that the program goes on once after each stop it was told of (and
// once after the start): LLDB also runs it on after stops it makes for itself, such as
// a breakpoint whose condition is false, at every pass.
void LLDBApiEventHandler::SendContinuedEvent()
{
    debugger->debuggeeState = Debugger::DEBUGGEE_RUNNING;
    lldb::SBProcess process = debugger->sbTarget.GetProcess();
    debugger->runRequests.OnRunning(process);
    if (!std::exchange(stopToldSinceContinued, false)) {
        return;
    }
    Protocol::ContinuedEvent continued;
    continued.threadId = ResumedThreadId(process);
    continued.allThreadsContinued = true;
    continued.seq = debugger->NextSeq();
    debugger->SendEvent(continued);
}

// The thread that the client's request resumed: a step's own, or for a resume of every
// thread the one the client was shown stopped; at the start, the one LLDB selects. The
// selection cannot serve after a stop: LLDB may have stopped the program again and
// made its first thread the selected one before this event is handled. A thread of a
// running program is valid to LLDB only for its ids.
int64_t LLDBApiEventHandler::ResumedThreadId(lldb::SBProcess& process)
{
    if (debugger->runRequests.Current() == RunRequests::Request::STEP) {
        return debugger->steppedThread;
    }
    for (lldb::SBThread thread :
        {process.GetThreadByIndexID(static_cast<uint32_t>(lastThreadIndexId)), process.GetSelectedThread()}) {
        if (const uint32_t id = thread.GetIndexID(); id != LLDB_INVALID_INDEX32) {
            return id;
        }
    }
    return 0;
}

// The exit status is the debuggee's own, so a client can tell how the program ended.
// The listener stops before the client hears of the exit: a client that answers
// "terminated" with a new "initialize" finds it stopped and can start it again.
void LLDBApiEventHandler::SendExitedEvent(const lldb::SBEvent& event)
{
    StopListener();
    stopToldSinceContinued = true;
    debugger->debuggeeState = Debugger::DEBUGGEE_NOT_RUNNING;
    debugger->runRequests.Answered(debugger->runRequests.Current());
    Protocol::ExitedEvent exited;
    exited.exitCode = lldb::SBProcess::GetProcessFromEvent(event).GetExitStatus();
    exited.seq = debugger->NextSeq();
    debugger->SendEvent(exited);
    SendTerminatedEvent(false);
}

void LLDBApiEventHandler::EndWithoutProgram()
{
    StopListener();
    SendTerminatedEvent(false);
}

void LLDBApiEventHandler::SendTerminatedEvent(bool restart)
{
    Protocol::TerminatedEvent terminated;
    terminated.body = Protocol::TerminatedEventBody{.restart = std::any(restart)};
    terminated.seq = debugger->NextSeq();
    debugger->SendEvent(terminated);
}

}  // namespace Dap

// What the client is told when the debuggee stops: which threads stopped and why, and which one it is shown.
#include <algorithm>
#include <vector>

#include "common/Log.h"
#include "debugger/TimeTravelDebugManager.h"
#include "debugger/lldbapi/HitOnceBreakpoints.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "debugger/lldbapi/LLDBApiEventHandler.h"

namespace Dap {
namespace {

using Protocol::StoppedReason;

// A new thread's trap inside the clone call is LLDB's business, not the user's.
bool InCloneCall(lldb::SBThread& thread)
{
    const char* function = thread.GetNumFrames() > 0 ? thread.GetFrameAtIndex(0).GetFunctionName() : nullptr;
    return function != nullptr && std::string(function) == "__pthread_clone";
}

// The signals with which LLDB interrupts a running debuggee.
bool IsInterruption(lldb::SBThread& thread)
{
    lldb::SBUnixSignals signals = thread.GetProcess().GetUnixSignals();
    const auto number = static_cast<int32_t>(thread.GetStopReasonDataAtIndex(0));
    return number == signals.GetSignalNumberFromName("SIGSTOP") || number == signals.GetSignalNumberFromName("SIGINT");
}

// A breakpoint stop without an id of the client's: at one of LLDB's own breakpoints
// (a step's), at a one-shot breakpoint made outside the requests, which LLDB deleted
// as it was hit, or at a breakpoint where LLDB stopped for a pause.
StoppedReason ReasonOfUnnamedBreakpoint(RunRequests::Request request)
{
    switch (request) {
        case RunRequests::Request::PAUSE:
            return StoppedReason::PAUSE;
        case RunRequests::Request::STEP:
            return StoppedReason::STEP;
        default:
            return StoppedReason::BREAKPOINT;
    }
}

// The client's breakpoints (LLDB's own have ids below 1) that a stop names, in LLDB's
// order, each once. A watchpoint stop names its watchpoint; a breakpoint stop names a
// breakpoint and its location for every location at the stopped address.
std::vector<int64_t> UserBreakpointIds(lldb::SBThread& thread)
{
    const bool watchpoint = thread.GetStopReason() == lldb::eStopReasonWatchpoint;
    const size_t count = watchpoint ? std::min<size_t>(thread.GetStopReasonDataCount(), 1)
                                    : thread.GetStopReasonDataCount();
    std::vector<int64_t> ids;
    for (size_t index = 0; index < count; index += 2) {
        const auto id = static_cast<int32_t>(thread.GetStopReasonDataAtIndex(static_cast<uint32_t>(index)));
        if (id > 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) {
            ids.push_back(id);
        }
    }
    return ids;
}

// A hit of the client's breakpoints, a signal or an exception: not a step's end, a
// pause, nor a stop of LLDB's own.
bool HasReasonOfItsOwn(const Protocol::StoppedEventBody& body)
{
    return body.reason == StoppedReason::EXCEPTION || body.hitBreakpointIds.has_value();
}

StoppedReason ReasonOfBreakpointKind(BreakpointType kind)
{
    switch (kind) {
        case FUNCTION_BREAKPOINT:
            return StoppedReason::FUNCTION_BREAKPOINT;
        case INSTRUCTION_BREAKPOINT:
            return StoppedReason::INSTRUCTION_BREAKPOINT;
        default:
            return StoppedReason::BREAKPOINT;
    }
}

}  // namespace

void LLDBApiEventHandler::HandleStoppedEvent(const lldb::SBEvent& event)
{
    lldb::SBProcess process = debugger->sbTarget.GetProcess();
    if (!process.IsValid()) {
        LOGI("Process is invalid!");
        return;
    }
    const bool restarted = lldb::SBProcess::GetRestartedFromEvent(event);
    if (restarted) {
        debugger->runRequests.OnRestarted(process);
    }
    lldb::StateType state = process.GetState();
    if (state != lldb::eStateStopped) {
        LOGI("Process state is ", lldb::SBDebugger::StateAsCString(state), " now.");
        return;
    }
    if (restarted) {
        LOGI("Process has been restarted.");
        return;
    }
    if (!stopsReported) {
        debugger->debuggeeState = Debugger::DEBUGGEE_STOPPED;
        LOGI("The session ends: the stop is not reported.");
        return;
    }
    Protocol::StoppedEvent stopped;
    stopped.body.reason = StoppedReason::UNKNOWN;
    stopped.body.allThreadsStopped = true;
    stopped.seq = debugger->NextSeq();
    const RunRequests::Request request = debugger->runRequests.Current();
    SelectStoppedThread(request);
    lldb::SBThread thread = process.GetSelectedThread();
    if (thread.IsValid() && !DescribeStop(thread, event, request, stopped.body)) {
        process.Continue();
        return;
    }
    // This stop answers what the client asked for, unless it has asked for more since.
    debugger->runRequests.Answered(request);
    stopped.body.threadId = thread.IsValid() ? ShownThreadId(process, thread, stopped.body.reason) : -1;
    std::vector<Protocol::StoppedEvent> stops{stopped};
    AddOtherThreadStops(process, thread, event, request, stops);
    // Gone before the client hears of the stop, so that no resume can meet it again.
    for (const Protocol::StoppedEvent& stop : stops) {
        if (stop.body.reason != StoppedReason::DATA_BREAKPOINT && stop.body.hitBreakpointIds) {
            HitOnceBreakpoints::RemoveHit(debugger->sbTarget, *stop.body.hitBreakpointIds);
        }
    }
    // Only now may a request resume the debuggee: the stop has been read as it is, and a
    // new thread's trap above has been resumed without a request's resume beside it.
    debugger->debuggeeState = Debugger::DEBUGGEE_STOPPED;
    SendStoppedEvents(stops);
}

// LLDB stops every thread at once, and a resume takes each past what it hit: a thread
// that hit a breakpoint, or took a signal, along with the described one is told of in
// an event of its own, which leaves the client's focus on the shown thread. After a
// step, a thread that shows the stop it was told of has not run since and is left out.
void LLDBApiEventHandler::AddOtherThreadStops(lldb::SBProcess& process, lldb::SBThread& described,
    const lldb::SBEvent& event, RunRequests::Request request, std::vector<Protocol::StoppedEvent>& stops)
{
    std::vector<lldb::SBThread> withReasons;
    if (described.IsValid() && HasReasonOfItsOwn(stops.front().body)) {
        withReasons.push_back(described);
    }
    const bool afterStep = request == RunRequests::Request::STEP;
    const uint32_t count = process.GetNumThreads();
    for (uint32_t i = 0; i < count; ++i) {
        lldb::SBThread thread = process.GetThreadAtIndex(i);
        const int64_t id = thread.GetIndexID();
        Protocol::StoppedEvent stopped;
        if (id == described.GetIndexID() || id == stops.front().body.threadId ||
            !DescribeStop(thread, event, request, stopped.body) || !HasReasonOfItsOwn(stopped.body)) {
            continue;
        }
        withReasons.push_back(thread);
        if (afterStep && toldStops.Shows(thread)) {
            continue;
        }
        stopped.body.threadId = id;
        stopped.body.allThreadsStopped = true;
        stopped.body.preserveFocusHint = true;
        stopped.seq = debugger->NextSeq();
        stops.push_back(std::move(stopped));
    }
    toldStops.Remember(withReasons);
}

// A pause names the thread the client was shown last while it lives; every other
// stop names the thread that stopped, a crashing worker included.
int64_t LLDBApiEventHandler::ShownThreadId(lldb::SBProcess& process, lldb::SBThread& thread,
    StoppedReason reason)
{
    lldb::SBThread last = process.GetThreadByIndexID(static_cast<uint32_t>(lastThreadIndexId));
    if (reason == StoppedReason::PAUSE && last.IsValid()) {
        process.SetSelectedThread(last);
        return lastThreadIndexId;
    }
    lastThreadIndexId = static_cast<int32_t>(thread.GetIndexID());
    return lastThreadIndexId;
}

// Every stop is reported, also where LLDB's data names no breakpoint of the client's:
// a one-shot breakpoint is deleted as it is hit, a step runs to breakpoints of LLDB's
// own (negative ids, or 0 once deleted), and a trap may be the program's own. The one
// stop left out is a new thread's trap inside the clone call, which is resumed.
bool LLDBApiEventHandler::DescribeStop(lldb::SBThread& thread, const lldb::SBEvent& event,
    RunRequests::Request request, Protocol::StoppedEventBody& body)
{
    const bool paused = request == RunRequests::Request::PAUSE;
    switch (thread.GetStopReason()) {
        case lldb::eStopReasonTrace:
        case lldb::eStopReasonPlanComplete:
            body.reason = paused ? StoppedReason::PAUSE : StoppedReason::STEP;
            return true;
        case lldb::eStopReasonBreakpoint:
        case lldb::eStopReasonWatchpoint: {
            std::vector<int64_t> ids = UserBreakpointIds(thread);
            // LLDB stopped for the pause and left the breakpoint's condition unasked.
            if (ids.empty() || (paused && lldb::SBProcess::GetInterruptedFromEvent(event))) {
                body.reason = ReasonOfUnnamedBreakpoint(request);
                return true;
            }
            body.reason = thread.GetStopReason() == lldb::eStopReasonWatchpoint
                ? StoppedReason::DATA_BREAKPOINT
                : GetBreakpointStopReason(static_cast<int32_t>(ids.front()));
            body.hitBreakpointIds = std::move(ids);
            return true;
        }
        case lldb::eStopReasonSignal:
            body.description = GetSignalDescription(thread, event);
            if (*body.description == "SIGTRAP" && InCloneCall(thread)) {
                return false;
            }
            body.reason = paused && IsInterruption(thread) ? StoppedReason::PAUSE : StoppedReason::EXCEPTION;
            return true;
        case lldb::eStopReasonException:
            body.reason = StoppedReason::EXCEPTION;
            body.description = GetStopDescription(thread);
            return true;
        default:
            body.reason = paused ? StoppedReason::PAUSE : StoppedReason::UNKNOWN;
            return true;
    }
}

// The stop is recorded once, by its shown thread's event, before the client hears of
// it: requests that answer the events must find the stop's record node.
void LLDBApiEventHandler::SendStoppedEvents(const std::vector<Protocol::StoppedEvent>& stops)
{
    SendErrorReportsOfStop();
    std::shared_ptr<TimeTravelDebugManager> manager = debugger->timeTravelManager;
    if (manager) {
        manager->CreateRecordNode(stops.front().body);
    }
    for (const Protocol::StoppedEvent& stopped : stops) {
        debugger->SendEvent(stopped);
    }
    stopToldSinceContinued = true;
}

// A thread that a step left standing where it was told of is not what stopped.
void LLDBApiEventHandler::SelectStoppedThread(RunRequests::Request request)
{
    lldb::SBProcess process = debugger->sbTarget.GetProcess();
    lldb::SBThread breakpointThread;
    lldb::SBThread signalThread;
    lldb::SBThread stepThread;
    const uint32_t count = process.GetNumThreads();
    for (uint32_t i = 0; i < count; ++i) {
        lldb::SBThread thread = process.GetThreadAtIndex(i);
        if (request == RunRequests::Request::STEP && toldStops.Shows(thread)) {
            continue;
        }
        const bool preferred = static_cast<int32_t>(thread.GetIndexID()) == lastThreadIndexId;
        switch (thread.GetStopReason()) {
            case lldb::eStopReasonBreakpoint:
            case lldb::eStopReasonWatchpoint:
                breakpointThread = (!breakpointThread.IsValid() || preferred) ? thread : breakpointThread;
                break;
            case lldb::eStopReasonSignal:
            case lldb::eStopReasonException:
                signalThread = (!signalThread.IsValid() || preferred) ? thread : signalThread;
                break;
            case lldb::eStopReasonTrace:
                stepThread = thread;
                break;
            case lldb::eStopReasonPlanComplete:
                stepThread = (!stepThread.IsValid() || preferred) ? thread : stepThread;
                break;
            default:
                break;
        }
    }
    for (lldb::SBThread candidate : {stepThread, breakpointThread, signalThread,
             process.GetThreadByIndexID(static_cast<uint32_t>(lastThreadIndexId)), process.GetSelectedThread(),
             process.GetThreadAtIndex(0)}) {
        if (candidate.IsValid()) {
            process.SetSelectedThread(candidate);
            return;
        }
    }
}

std::string LLDBApiEventHandler::GetStopDescription(lldb::SBThread& thread)
{
    if (!thread.IsValid()) {
        return "Unknown";
    }
    size_t length = thread.GetStopDescription(nullptr, 0);
    std::string text(length + 1, '\0');
    thread.GetStopDescription(text.data(), text.size());
    text.resize(text.find('\0'));
    return text;
}

std::string LLDBApiEventHandler::GetSignalDescription(lldb::SBThread& thread, const lldb::SBEvent& event)
{
    lldb::SBProcess process = thread.GetProcess();
    const auto number = static_cast<int32_t>(thread.GetStopReasonDataAtIndex(0));
    lldb::SBUnixSignals signals = process.GetUnixSignals();
    const bool interrupted = lldb::SBProcess::GetInterruptedFromEvent(event);
    std::string text;
    if (number == signals.GetSignalNumberFromName("SIGINT") ||
        (number == signals.GetSignalNumberFromName("SIGSTOP") && interrupted)) {
        text = "SIGINT: Interrupt.";
    } else if (number == signals.GetSignalNumberFromName("SIGSTOP")) {
        text = "SIGSTOP: Stop.";
    } else if (number == signals.GetSignalNumberFromName("SIGSEGV")) {
        text = "SIGSEGV: Segmentation fault.";
    } else if (number == signals.GetSignalNumberFromName("SIGTRAP")) {
        text = "SIGTRAP";
    } else {
        const char* name = signals.GetSignalAsCString(number);
        text = name != nullptr ? name : std::to_string(static_cast<uint32_t>(number));
    }
    LOGI("signal-received, ", text);
    return text;
}

StoppedReason LLDBApiEventHandler::GetBreakpointStopReason(int32_t breakpointId)
{
    return ReasonOfBreakpointKind(debugger->GetBreakpointType(breakpointId));
}

}  // namespace Dap

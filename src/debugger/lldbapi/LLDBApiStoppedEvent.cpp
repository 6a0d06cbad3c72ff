// What the client is told when the debuggee stops: which thread it is shown and why.
#include <vector>

#include "common/Log.h"
#include "debugger/TimeTravelDebugManager.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "debugger/lldbapi/LLDBApiEventHandler.h"

namespace Dap {
namespace {

using Protocol::StoppedReason;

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
    lldb::StateType state = process.GetState();
    if (state != lldb::eStateStopped) {
        LOGI("Process state is ", lldb::SBDebugger::StateAsCString(state), " now.");
        return;
    }
    if (lldb::SBProcess::GetRestartedFromEvent(event)) {
        LOGI("Process has been restarted.");
        return;
    }
    debugger->debuggeeState = Debugger::DEBUGGEE_STOPPED;
    Protocol::StoppedEvent stopped;
    stopped.body.reason = StoppedReason::UNKNOWN;
    stopped.body.allThreadsStopped = true;
    stopped.seq = debugger->NextSeq();
    SelectStoppedThread();
    lldb::SBThread thread = process.GetSelectedThread();
    if (!thread.IsValid()) {
        stopped.body.threadId = -1;
        SendStoppedEvent(stopped);
        return;
    }
    if (!DescribeStop(thread, event, stopped.body)) {
        return;
    }
    lldb::SBThread last = process.GetThreadByIndexID(static_cast<uint32_t>(lastThreadIndexId));
    if (thread.GetStopReason() == lldb::eStopReasonSignal && last.IsValid()) {
        stopped.body.threadId = lastThreadIndexId;
    } else {
        lastThreadIndexId = static_cast<int32_t>(thread.GetIndexID());
        stopped.body.threadId = lastThreadIndexId;
    }
    SendStoppedEvent(stopped);
}

// A breakpoint or watchpoint stop without an id and every SIGTRAP are not reported.
bool LLDBApiEventHandler::DescribeStop(lldb::SBThread& thread, const lldb::SBEvent& event,
    Protocol::StoppedEventBody& body)
{
    switch (thread.GetStopReason()) {
        case lldb::eStopReasonTrace:
        case lldb::eStopReasonPlanComplete:
            body.reason = StoppedReason::STEP;
            return true;
        case lldb::eStopReasonBreakpoint:
        case lldb::eStopReasonWatchpoint: {
            auto id = static_cast<int32_t>(thread.GetStopReasonDataAtIndex(0));
            if (id == 0) {
                return false;
            }
            body.reason = thread.GetStopReason() == lldb::eStopReasonWatchpoint ? StoppedReason::DATA_BREAKPOINT
                                                                                : GetBreakpointStopReason(id);
            body.hitBreakpointIds = std::vector<int64_t>{id};
            return true;
        }
        case lldb::eStopReasonSignal:
            body.reason = StoppedReason::EXCEPTION;
            body.description = GetSignalDescription(event);
            return body.description != "SIGTRAP";
        case lldb::eStopReasonException:
            body.reason = StoppedReason::EXCEPTION;
            body.description = GetStopDescription();
            return true;
        default:
            body.reason = StoppedReason::UNKNOWN;
            return true;
    }
}

// The stop is recorded before the client hears of it: requests that answer the
// event must find the stop's record node.
void LLDBApiEventHandler::SendStoppedEvent(Protocol::StoppedEvent& stopped)
{
    std::shared_ptr<TimeTravelDebugManager> manager = debugger->timeTravelManager;
    if (manager) {
        manager->CreateRecordNode(stopped.body);
    }
    debugger->SendEvent(stopped);
}

void LLDBApiEventHandler::SelectStoppedThread()
{
    lldb::SBProcess process = debugger->sbTarget.GetProcess();
    lldb::SBThread breakpointThread;
    lldb::SBThread signalThread;
    lldb::SBThread stepThread;
    const uint32_t count = process.GetNumThreads();
    for (uint32_t i = 0; i < count; ++i) {
        lldb::SBThread thread = process.GetThreadAtIndex(i);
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

std::string LLDBApiEventHandler::GetStopDescription()
{
    lldb::SBThread thread = debugger->sbTarget.GetProcess().GetSelectedThread();
    if (!thread.IsValid()) {
        return "Unknown";
    }
    size_t length = thread.GetStopDescription(nullptr, 0);
    std::string text(length + 1, '\0');
    thread.GetStopDescription(text.data(), text.size());
    text.resize(text.find('\0'));
    return text;
}

std::string LLDBApiEventHandler::GetSignalDescription(const lldb::SBEvent& event)
{
    lldb::SBProcess process = debugger->sbTarget.GetProcess();
    lldb::SBThread thread = process.GetSelectedThread();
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
        // A new thread's trap inside the clone call is LLDB's business, not the user's.
        const char* function = thread.GetNumFrames() > 0 ? thread.GetFrameAtIndex(0).GetFunctionName() : nullptr;
        if (function != nullptr && std::string(function) == "__pthread_clone" && process.IsValid()) {
            process.Continue();
        }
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

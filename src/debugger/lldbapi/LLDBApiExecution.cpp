// Continue, pause, configurationDone, the three steps and threads. LLDB runs
// asynchronously: these calls return at once and the listener reports the
// resulting runs and stops as events.

#include "common/CommonUtils.h"
#include "debugger/TimeTravelDebugManager.h"
#include "debugger/lldbapi/DebuggeeHold.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "debugger/lldbapi/LLDBApiEventHandler.h"
#include "debugger/lldbapi/ProcessStates.h"
#include "protocol/ExecutionRequests.h"
#include "protocol/ExecutionResponses.h"
#include "protocol/InspectionRequests.h"
#include "protocol/InspectionResponses.h"
#include "platform/ThreadName.h"
#include "protocol/LifecycleRequests.h"

namespace Dap {
namespace {

// Continue and the steps of a program that runs, or that an earlier resume has not yet
// brought to a reported stop.
const char* const ALREADY_RUNNING = "ERROR: the debuggee is already running!";

std::optional<std::string> ErrorText(const lldb::SBError& error)
{
    const char* text = error.GetCString();
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

bool HasLineEntry(lldb::SBThread& thread)
{
    return thread.GetFrameAtIndex(0).GetLineEntry().IsValid();
}

// Whether a step of the given granularity goes by instruction rather than by line.
bool StepsByInstruction(const std::optional<Protocol::SteppingGranularity>& granularity, int32_t steppingMode,
    lldb::SBThread& thread)
{
    if (granularity) {
        return *granularity == Protocol::SteppingGranularity::INSTRUCTION;
    }
    if (steppingMode == DebuggerSettings::STEP_LINE || steppingMode == DebuggerSettings::STEP_INSTRUCTION) {
        return steppingMode == DebuggerSettings::STEP_INSTRUCTION;
    }
    return !HasLineEntry(thread);
}

// The thread's name as LLDB gives it at a stop; empty when it has none. A thread of a
// running program is valid to LLDB only for its ids.
std::string NameOf(lldb::SBThread& thread, lldb::SBProcess& process, bool local)
{
    if (thread.IsValid()) {
        const char* name = thread.GetName();
        return name != nullptr ? name : "";
    }
    if (!local) {
        return "";
    }
    return SystemThreadName(static_cast<pid_t>(process.GetProcessID()), static_cast<pid_t>(thread.GetThreadID()))
        .value_or("");
}

}  // namespace

// Answers with the response class Response: a type-check failure, the SB error of
// the work, or success.
template <typename Request, typename Response, typename Work>
LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Execute(const RequestPtr& request, const std::string& requestClass,
    const std::string& logPrefix, Work work)
{
    auto response = std::make_unique<Response>();
    const int seq = static_cast<int>(request->seq);
    const auto* typed = dynamic_cast<const Request*>(request.get());
    if (typed == nullptr) {
        return CompleteFailureResponse(response, "ERROR: " + requestClass + " Pointer conversion failed.", seq);
    }
    std::string refusal;
    lldb::SBError error = work(*typed, *response, refusal);
    if (!refusal.empty()) {
        return CompleteFailureResponse(response, refusal, seq);
    }
    if (auto text = ErrorText(error)) {
        LOGE(logPrefix, *text);
        return CompleteFailureResponse(response, *text, seq);
    }
    return CompleteSuccessResponse(response, seq);
}

// The debuggee counts as running from the moment LLDB is asked to run it until the
// listener has taken its stop, not only once LLDB's running event has been heard: a
// pause sent right after the answer is then not refused as a pause of a stopped
// debuggee, and no second resume reaches LLDB before the stop (see StepThread). A
// refused start or resume changes nothing.
lldb::SBError LLDBApiDebugger::RunDebuggee(const RunRequests::Call& run)
{
    const int32_t before = debuggeeState.exchange(DEBUGGEE_RUNNING);
    lldb::SBError error = run();
    if (int32_t running = DEBUGGEE_RUNNING; error.Fail()) {
        debuggeeState.compare_exchange_strong(running, before);
    }
    return error;
}

lldb::SBError LLDBApiDebugger::Resume(RunRequests::Request request, const RunRequests::Call& resume)
{
    return RunDebuggee([&] { return runRequests.Resume(request, resume); });
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Continue(RequestPtr request)
{
    return Execute<Protocol::ContinueRequest, Protocol::ContinueResponse>(request, "ContinueRequest",
        "failed to continue: ", [this](const auto&, auto& response, std::string& refusal) {
            if (debuggeeState == DEBUGGEE_RUNNING) {
                refusal = ALREADY_RUNNING;
                return lldb::SBError();
            }
            response.allThreadsContinued = true;
            // A replay moves to the next recorded breakpoint stop; the debuggee stays put.
            if (timeTravelManager && timeTravelManager->IsUndoMode()) {
                timeTravelManager->SelectWorkStack("breakpoint", false);
                return lldb::SBError();
            }
            variableReferences.Clear();
            return Resume(RunRequests::Request::RESUME, [this] { return sbTarget.GetProcess().Continue(); });
        });
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Pause(RequestPtr request)
{
    return Execute<Protocol::PauseRequest, Protocol::PauseResponse>(request, "PauseRequest", "failed to pause: ",
        [this](const auto&, auto&, std::string& refusal) {
            if (debuggeeState == DEBUGGEE_STOPPED) {
                refusal = "ERROR: Debuggee is already in paused state, return directly!";
                return lldb::SBError();
            }
            lldb::SBProcess process = sbTarget.GetProcess();
            // Not launched yet, exited or detached: LLDB's own stop refuses at once, with its text.
            if (!IsDebugged(process)) {
                return process.Stop();
            }
            runRequests.Pause(process);
            return lldb::SBError();
        });
}

// The debuggee starts (launch) or resumes (attach) only here. A program that cannot
// start leaves nothing to debug: after the failure the client is told the session
// is over, as after an exit.
LLDBApiDebugger::ResponsePtr LLDBApiDebugger::ConfigurationDone(RequestPtr request)
{
    bool startFailed = false;
    ResponsePtr response = Execute<Protocol::ConfigurationDoneRequest, Protocol::ConfigurationDoneResponse>(request,
        "ConfigurationDoneRequest", "Failed: ", [this, &startFailed](const auto&, auto&, std::string&) {
            if (settings.requestKind == DebuggerSettings::REQUEST_ATTACH) {
                return Resume(RunRequests::Request::RESUME, [this] { return sbTarget.GetProcess().Continue(); });
            }
            lldb::SBLaunchInfo launchInfo = sbTarget.GetLaunchInfo();
            lldb::SBError error = RunDebuggee([&] {
                lldb::SBError launchError;
                sbTarget.Launch(launchInfo, launchError);
                return launchError;
            });
            startFailed = error.Fail();
            return error;
        });
    if (startFailed && eventHandler) {
        SendResponse(*response);
        eventHandler->EndWithoutProgram();
        return nullptr;
    }
    return response;
}

// A step is refused while the debuggee runs or an earlier resume has not yet stopped.
// LLDB takes a resume as soon as it calls the process stopped, and it does so while the
// listener's wait for events still works on the stop (runs the stopped threads'
// breakpoint actions, which evaluate conditions and may resume the process by itself),
// and for as long as it then runs on: a step resumed the process under that work, and
// back-to-back steps crashed the adapter within a minute (a freed breakpoint or thread,
// a double free) or left LLDB with a resume it never answered ("Resume timed out.").
template <typename Request, typename Response, typename Step>
LLDBApiDebugger::ResponsePtr LLDBApiDebugger::StepThread(const RequestPtr& request, const std::string& requestClass,
    Step step)
{
    return Execute<Request, Response>(request, requestClass, "failed to next: ",
        [this, &step](const Request& typed, auto&, std::string& refusal) {
            if (debuggeeState == DEBUGGEE_RUNNING) {
                refusal = ALREADY_RUNNING;
                return lldb::SBError();
            }
            lldb::SBThread thread =
                sbTarget.GetProcess().GetThreadByIndexID(static_cast<uint32_t>(typed.arguments.threadId));
            lldb::SBError error;
            if (!thread.IsValid()) {
                refusal = "ERROR: Invalid thread id.";
                return error;
            }
            variableReferences.Clear();
            steppedThread = thread.GetIndexID();
            return Resume(RunRequests::Request::STEP, [&] {
                step(typed, thread, error);
                return error;
            });
        });
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Next(RequestPtr request)
{
    // A replay moves to the next recorded stop, whatever thread the request names.
    if (timeTravelManager && timeTravelManager->IsUndoMode()) {
        return Execute<Protocol::NextRequest, Protocol::NextResponse>(request, "NextRequest", "",
            [this](const auto&, auto&, std::string&) {
                timeTravelManager->SelectWorkStack("step", false);
                return lldb::SBError();
            });
    }
    return StepThread<Protocol::NextRequest, Protocol::NextResponse>(request, "NextRequest",
        [this](const auto& typed, lldb::SBThread& thread, lldb::SBError& error) {
            if (StepsByInstruction(typed.arguments.granularity, settings.steppingMode, thread)) {
                thread.StepInstruction(true, error);
            } else {
                thread.StepOver(lldb::eOnlyDuringStepping, error);
            }
        });
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::StepIn(RequestPtr request)
{
    return StepThread<Protocol::StepInRequest, Protocol::StepInResponse>(request, "StepInRequest",
        [this](const auto& typed, lldb::SBThread& thread, lldb::SBError& error) {
            if (StepsByInstruction(typed.arguments.granularity, settings.steppingMode, thread)) {
                thread.StepInstruction(false, error);
            } else {
                thread.StepInto(nullptr, LLDB_INVALID_LINE_NUMBER, error, lldb::eOnlyDuringStepping);
            }
        });
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::StepOut(RequestPtr request)
{
    return StepThread<Protocol::StepOutRequest, Protocol::StepOutResponse>(request, "StepOutRequest",
        [](const auto&, lldb::SBThread& thread, lldb::SBError& error) { thread.StepOut(error); });
}

// Threads are named by their LLDB index id; a name that is not 1 to 31
// alphanumeric characters is shown as "Thread <id>". While the program runs, LLDB
// still holds the threads of the last stop (after the start: the main thread) but
// reads none of their names: a thread of a program on this machine is named as
// LLDB's server names it at a stop, one elsewhere as a thread without a name.
LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Threads(RequestPtr request)
{
    return Execute<Protocol::ThreadsRequest, Protocol::ThreadsResponse>(request, "ThreadsRequest", "",
        [this](const auto&, Protocol::ThreadsResponse& response, std::string&) {
            lldb::SBProcess process = sbTarget.GetProcess();
            if (!process.IsValid()) {
                return lldb::SBError();
            }
            const bool local = RunsOnThisMachine(sbTarget);
            // By position: LLDB does not renumber its index ids when threads end.
            const uint32_t count = process.GetNumThreads();
            for (uint32_t index = 0; index < count; ++index) {
                lldb::SBThread thread = process.GetThreadAtIndex(index);
                const uint32_t id = thread.GetIndexID();
                if (id == LLDB_INVALID_INDEX32) {
                    continue;
                }
                std::string name = NameOf(thread, process, local);
                bool keep = CommonUtils::IsAlnumString(name.c_str()) && name.size() <= MAX_THREAD_NAME;
                response.threads.push_back({.id = id, .name = keep ? name : "Thread " + std::to_string(id)});
            }
            return lldb::SBError();
        });
}

}  // namespace Dap

// How a client request finds its operation, and what happens to its answer.
#include "common/DapParamParser.h"
#include "debugger/TimeTravelDebugManager.h"
#include "debugger/lldbapi/DebuggeeHold.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "debugger/lldbapi/handler/AttachApiHandler.h"
#include "debugger/lldbapi/handler/InitializeApiHandler.h"
#include "debugger/lldbapi/handler/LaunchApiHandler.h"
#include "debugger/lldbapi/handler/TimeTravelApiHandlers.h"
#include "debugger/lldbapi/handler/EvaluateApiHandler.h"
#include "debugger/lldbapi/handler/ScopesApiHandler.h"
#include "debugger/lldbapi/handler/SetVariableApiHandler.h"
#include "debugger/lldbapi/handler/StackTraceApiHandler.h"
#include "debugger/lldbapi/handler/VariablesApiHandler.h"
#include "debugger/lldbapi/handler/DataBreakpointInfoApiHandler.h"
#include "debugger/lldbapi/handler/DisassembleApiHandler.h"
#include "debugger/lldbapi/handler/SourceApiHandler.h"
#include "debugger/lldbapi/handler/SetBreakpointsApiHandler.h"
#include "debugger/lldbapi/handler/SetDataBreakpointsApiHandler.h"
#include "debugger/lldbapi/handler/SetExceptionBreakpointsApiHandler.h"
#include "debugger/lldbapi/handler/SetFunctionBreakpointsApiHandler.h"
#include "debugger/lldbapi/handler/SetInstructionBreakpointsApiHandler.h"
#include "protocol/LifecycleRequests.h"
#include "protocol/ProtocolConstants.h"

namespace Dap {

// Builds the command-name table that OnDapRequest looks up; the constructor calls it. Each name
// maps to one member operation, so a command missing here is refused as unsupported.
void LLDBApiDebugger::InitRequestHandlers()
{
    using Operation = ResponsePtr (LLDBApiDebugger::*)(RequestPtr);
    // Each pair joins a command name to the operation that serves it. The array lives only for
    // this call; the map keeps its own copies of the names.
    const std::pair<const std::string&, Operation> operations[] = {
        {Protocol::COMMAND_INITIALIZE, &LLDBApiDebugger::Initialize},
        {Protocol::COMMAND_LAUNCH, &LLDBApiDebugger::Launch},
        {Protocol::COMMAND_ATTACH, &LLDBApiDebugger::Attach},
        {Protocol::COMMAND_CONTINUE, &LLDBApiDebugger::Continue},
        {Protocol::COMMAND_PAUSE, &LLDBApiDebugger::Pause},
        {Protocol::COMMAND_DISCONNECT, &LLDBApiDebugger::Disconnect},
        {Protocol::COMMAND_CONFIGURATION_DONE, &LLDBApiDebugger::ConfigurationDone},
        {Protocol::COMMAND_NEXT, &LLDBApiDebugger::Next},
        {Protocol::COMMAND_STEP_IN, &LLDBApiDebugger::StepIn},
        {Protocol::COMMAND_STEP_OUT, &LLDBApiDebugger::StepOut},
        {Protocol::COMMAND_THREADS, &LLDBApiDebugger::Threads},
        {Protocol::COMMAND_DEBUG_IN_CONSOLE, &LLDBApiDebugger::DebugInConsole},
        {Protocol::COMMAND_STACK_TRACE, &LLDBApiDebugger::StackTrace},
        {Protocol::COMMAND_SCOPES, &LLDBApiDebugger::Scopes},
        {Protocol::COMMAND_VARIABLES, &LLDBApiDebugger::Variables},
        {Protocol::COMMAND_EVALUATE, &LLDBApiDebugger::Evaluate},
        {Protocol::COMMAND_SET_VARIABLE, &LLDBApiDebugger::SetVariable},
        {Protocol::COMMAND_READ_MEMORY, &LLDBApiDebugger::ReadMemory},
        {Protocol::COMMAND_WRITE_MEMORY, &LLDBApiDebugger::WriteMemory},
        {Protocol::COMMAND_SET_EXECUTION_POINT, &LLDBApiDebugger::SetExecutionPoint},
        {Protocol::COMMAND_SET_BREAKPOINTS, &LLDBApiDebugger::SetBreakpoints},
        {Protocol::COMMAND_SET_FUNCTION_BREAKPOINTS, &LLDBApiDebugger::SetFunctionBreakpoints},
        {Protocol::COMMAND_SET_EXCEPTION_BREAKPOINTS, &LLDBApiDebugger::SetExceptionBreakpoints},
        {Protocol::COMMAND_DATA_BREAKPOINT_INFO, &LLDBApiDebugger::DataBreakpointInfo},
        {Protocol::COMMAND_SET_DATA_BREAKPOINTS, &LLDBApiDebugger::SetDataBreakpoints},
        {Protocol::COMMAND_SET_INSTRUCTION_BREAKPOINTS, &LLDBApiDebugger::SetInstructionBreakpoints},
        {Protocol::COMMAND_UNDO, &LLDBApiDebugger::Undo},
        {Protocol::COMMAND_REVERSE_STEP_OVER, &LLDBApiDebugger::ReverseStepOver},
        {Protocol::COMMAND_REVERSE_CONTINUE, &LLDBApiDebugger::ReverseContinue},
        {Protocol::COMMAND_GOTO_RECORD_POINT, &LLDBApiDebugger::GotoRecordPoint},
        {Protocol::COMMAND_RECORD_POINTS, &LLDBApiDebugger::RecordPoints},
        {Protocol::COMMAND_DISASSEMBLE, &LLDBApiDebugger::Disassemble},
        {Protocol::COMMAND_SOURCE, &LLDBApiDebugger::Source},
    };
    // Cleared first, so a repeated call leaves only this table's entries.
    requestHandlers.clear();
    for (const auto& [command, operation] : operations) {
        // The call goes through the virtual slot, so a derived debugger's operation is reached.
        requestHandlers[command] = [this, operation](RequestPtr request) {
            return (this->*operation)(std::move(request));
        };
    }
}

// Returns 0 once a request is dispatched, -1 for a null or unknown command, -2 for anything before
// initialize and -3 for an InvalidRequest. Every refused non-null request still gets a failure
// answer through Refuse.
int LLDBApiDebugger::OnDapRequest(RequestPtr request)
{
    if (!request) {
        LOGE("request is nullptr in OnDapRequest method!");
        return -1;
    }
    LOGI("request = ", request->command, ", seq = ", request->seq);
    // Held until the answer is sent and recorded. Stop tries this lock for REQUEST_END_WAIT, so it
    // cannot end LLDB between a request's work and its answer.
    std::lock_guard<std::timed_mutex> lock(requestMutex);
    // This check comes before the initialize check, so an unknown first command gets -1, not -2.
    if (requestHandlers.count(request->command) == 0) {
        LOGE("command not supportted: ", request->command);
        Refuse(*request, "Unsupported command: \"" + request->command + "\".");
        return -1;
    }
    // Until initialized is set, only initialize passes; for example, a launch sent first is
    // refused with -2 and nothing runs.
    if (!initialized && request->command != Protocol::COMMAND_INITIALIZE) {
        LOGE("Error: first command is not initialize request !");
        Refuse(*request, "The first request must be \"initialize\", not \"" + request->command + "\".");
        return -2;
    }
    // Tested after the order checks, so an invalid request sent before initialize gets the -2
    // refusal rather than its own refusal text.
    if (const auto* invalid = dynamic_cast<const Protocol::InvalidRequest*>(request.get())) {
        LOGE("invalid arguments, command = ", request->command);
        Refuse(*request, invalid->refusal);
        return -3;
    }
    // The name and seq are copied out because the request is moved into the dispatch below and
    // cannot be read afterwards.
    const std::string command = request->command;
    const int requestSeq = static_cast<int>(request->seq);
    // Built for every request: undo mode answers from the record, and TTD recording files each
    // answer under this content.
    RequestArgumentsContent content = TimeTravelDebugManager::BuildRequestArgumentsContent(*request);
    // In undo mode DispatchInUndo sends its own answers, so neither HoldDebuggee nor the recording
    // below runs for it.
    if (timeTravelManager && timeTravelManager->IsUndoMode()) {
        DispatchInUndo(std::move(request), content, command, requestSeq);
        return 0;
    }
    // May be null: Disconnect sends its own answer and returns nullptr.
    ResponsePtr response = OnDapRequestInNormal(std::move(request), command, requestSeq);
    // Before the answer: a client that ends the adapter once a console command that
    // started or let go of a program is answered finds that program held or let go.
    HoldDebuggee(sbTarget);
    // A null answer sends nothing here. With TTD on, RecordResponse still receives it as an empty
    // shared_ptr.
    if (response) {
        SendResponse(*response);
    }
    // Recording happens only when the TTD parameter is 1 and a manager exists. The answer passes
    // into shared ownership only after it has been sent.
    if (DapParamParser::GetInstance().GetTTD() == 1 && timeTravelManager) {
        timeTravelManager->RecordResponse(content, command, std::shared_ptr<Protocol::Response>(std::move(response)));
    }
    LOGI("handle request end!");
    return 0;
}

// A client waits for the answer to every request it sends, also to one that is not served.
void LLDBApiDebugger::Refuse(const Protocol::Request& request, const std::string& message)
{
    // Carries the request's own command and seq, so the client can pair the refusal with what it
    // sent.
    auto refusal = std::make_unique<Protocol::ErrorResponse>(request.command);
    // CompleteFailureResponse logs the message and fills seq, request_seq and success false. It
    // returns null only for a null pointer, which make_unique never yields.
    if (ResponsePtr response = CompleteFailureResponse(refusal, message, static_cast<int>(request.seq))) {
        SendResponse(*response);
    }
}

// Reverse commands have operations in the table but are refused here, outside undo mode, before
// the table is consulted.
LLDBApiDebugger::ResponsePtr LLDBApiDebugger::OnDapRequestInNormal(RequestPtr request, const std::string& command,
    int requestSeq)
{
    if (TimeTravelDebugManager::IsReverseCommand(command)) {
        auto refusal = std::make_unique<Protocol::ErrorResponse>();
        ResponsePtr response = CompleteFailureResponse(refusal, "unsupported in normal debug mode", requestSeq);
        LOGI("This command is not supported in normal debug mode, command = ", command);
        return response;
    }
    // OnDapRequest checks the command against the table before calling this. For any other caller,
    // at() throws std::out_of_range on an unknown command.
    return requestHandlers.at(command)(std::move(request));
}

// Only answers to the adapter's own runInTerminal request are accepted; every other response from
// the client is logged and dropped.
void LLDBApiDebugger::OnDapResponse(std::unique_ptr<Protocol::Response> response)
{
    if (!response) {
        LOGE("response is nullptr in OnDapResponse method!");
        return;
    }
    LOGI("response = ", response->command, ", success = ", response->success ? 1 : 0);
    if (response->command != Protocol::COMMAND_RUN_IN_TERMINAL) {
        LOGE("ERROR: this response is not supported, command = ", response->command);
        return;
    }
    // The command name alone does not prove the class, so the cast guards against a response built
    // as another type.
    const auto* runInTerminal = dynamic_cast<const Protocol::RunInTerminalResponse*>(response.get());
    if (runInTerminal == nullptr) {
        LOGE("ERROR: RunInTerminalResponse Pointer conversion failed.");
        return;
    }
    SetRunInTerminalResponse(*runInTerminal);
}

// Each request gets a fresh handler on the stack that shares ownership of this debugger through
// shared_from_this. The debugger must therefore already be owned by a shared_ptr, or
// shared_from_this throws std::bad_weak_ptr. The handler ends when the call returns.
template <typename Handler>
LLDBApiDebugger::ResponsePtr LLDBApiDebugger::RunHandler(RequestPtr request)
{
    Handler handler(shared_from_this());
    return handler.HandleRequest(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Initialize(RequestPtr request)
{
    return RunHandler<InitializeApiHandler>(std::move(request));
}

// The launch handler may outlive this call: its runInTerminal waiting thread holds it.
LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Launch(RequestPtr request)
{
    // Unlike RunHandler's local handler, this one lives on the heap, so a thread can keep a
    // shared_ptr to it.
    auto handler = std::make_shared<LaunchApiHandler>(shared_from_this());
    return handler->HandleRequest(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Attach(RequestPtr request)
{
    return RunHandler<AttachApiHandler>(std::move(request));
}

// The record-and-replay operations are ordinary table entries. OnDapRequestInNormal refuses the
// reverse ones when not in undo mode.
LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Undo(RequestPtr request)
{
    return RunHandler<UndoApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::ReverseStepOver(RequestPtr request)
{
    return RunHandler<ReverseStepOverApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::ReverseContinue(RequestPtr request)
{
    return RunHandler<ReverseContinueApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::GotoRecordPoint(RequestPtr request)
{
    return RunHandler<GotoRecordPointApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::RecordPoints(RequestPtr request)
{
    return RunHandler<RecordPointsApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::SetBreakpoints(RequestPtr request)
{
    return RunHandler<SetBreakpointsApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::SetFunctionBreakpoints(RequestPtr request)
{
    return RunHandler<SetFunctionBreakpointsApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::SetExceptionBreakpoints(RequestPtr request)
{
    return RunHandler<SetExceptionBreakpointsApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::DataBreakpointInfo(RequestPtr request)
{
    return RunHandler<DataBreakpointInfoApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::SetDataBreakpoints(RequestPtr request)
{
    return RunHandler<SetDataBreakpointsApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::SetInstructionBreakpoints(RequestPtr request)
{
    return RunHandler<SetInstructionBreakpointsApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::StackTrace(RequestPtr request)
{
    return RunHandler<StackTraceApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Scopes(RequestPtr request)
{
    return RunHandler<ScopesApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Variables(RequestPtr request)
{
    return RunHandler<VariablesApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Evaluate(RequestPtr request)
{
    return RunHandler<EvaluateApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::SetVariable(RequestPtr request)
{
    return RunHandler<SetVariableApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Disassemble(RequestPtr request)
{
    return RunHandler<DisassembleApiHandler>(std::move(request));
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Source(RequestPtr request)
{
    return RunHandler<SourceApiHandler>(std::move(request));
}

// Searches function, instruction, then source breakpoints, and finally exception breakpoints. The
// first hit decides the type; an id found in none gives UNKNOWN_BREAKPOINT.
BreakpointType LLDBApiDebugger::GetBreakpointType(int id)
{
    {
        // The first three maps share breakpointMapMutex. This scope closes before
        // exceptionBreakpointMutex is taken, so the two locks are never held together.
        std::lock_guard<std::mutex> lock(breakpointMapMutex);
        // Function and source maps key a name or path to a set of ids, so every entry's set is
        // searched. For example, id 7 in the set under "main" gives FUNCTION_BREAKPOINT.
        auto holds = [id](const auto& entry) { return entry.second.count(id) != 0; };
        if (std::any_of(functionBreakpoints.begin(), functionBreakpoints.end(), holds)) {
            return FUNCTION_BREAKPOINT;
        }
        // Instruction breakpoints are keyed by id itself, so one lookup suffices.
        if (instructionBreakpoints.count(id) != 0) {
            return INSTRUCTION_BREAKPOINT;
        }
        if (std::any_of(sourceBreakpoints.begin(), sourceBreakpoints.end(), holds)) {
            return SOURCE_BREAKPOINT;
        }
    }
    // Exception ids are checked only after the map lock is released, under their own lock.
    std::lock_guard<std::mutex> lock(exceptionBreakpointMutex);
    return exceptionBreakpoints.count(id) != 0 ? EXCEPTION_BREAKPOINT : UNKNOWN_BREAKPOINT;
}

}  // namespace Dap

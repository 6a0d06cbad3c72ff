#pragma once

#include <lldb/API/LLDB.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "common/Log.h"
#include "debugger/Debugger.h"
#include "debugger/DebuggerSettings.h"
#include "debugger/RequestArgumentsContent.h"
#include "debugger/lldbapi/ClientBreakpoint.h"
#include "debugger/lldbapi/DisassemblyManager.h"
#include "debugger/lldbapi/RunRequests.h"
#include "debugger/lldbapi/VariableReferenceStore.h"
#include "protocol/LifecycleResponses.h"

namespace Dap {

class LLDBApiEventHandler;

// What an LLDB breakpoint id stands for, as the event listener needs to know it.
enum BreakpointType : int32_t {
    SOURCE_BREAKPOINT = 0,
    DATA_BREAKPOINT = 1,
    FUNCTION_BREAKPOINT = 2,
    EXCEPTION_BREAKPOINT = 3,
    INSTRUCTION_BREAKPOINT = 4,
    UNKNOWN_BREAKPOINT = 5,
};

// The LLDB back end: one LLDB debugger in asynchronous mode per session. Requests
// arrive on the message thread and are dispatched by command name; LLDB's state
// changes reach the client as events of the listener thread.
class LLDBApiDebugger : public Debugger, public std::enable_shared_from_this<LLDBApiDebugger> {
public:
    using ResponsePtr = std::unique_ptr<Protocol::Response>;
    using RequestPtr = std::unique_ptr<Protocol::Request>;
    using RequestOperation = std::function<ResponsePtr(RequestPtr)>;

    explicit LLDBApiDebugger(const DebuggerSettings& debuggerSettings);
    ~LLDBApiDebugger() override = default;

    int OnDapRequest(RequestPtr request) override;
    void OnDapResponse(std::unique_ptr<Protocol::Response> response) override;
    void Start() override {}
    // Ends or detaches a debuggee that "disconnect" has not, before the session ends.
    void Stop() override;

    virtual void InitRequestHandlers();
    virtual ResponsePtr Initialize(RequestPtr request);
    virtual ResponsePtr Launch(RequestPtr request);
    virtual ResponsePtr Attach(RequestPtr request);
    virtual ResponsePtr Continue(RequestPtr request);
    virtual ResponsePtr Pause(RequestPtr request);
    virtual ResponsePtr Disconnect(RequestPtr request);
    virtual ResponsePtr ConfigurationDone(RequestPtr request);
    virtual ResponsePtr Next(RequestPtr request);
    virtual ResponsePtr StepIn(RequestPtr request);
    virtual ResponsePtr StepOut(RequestPtr request);
    virtual ResponsePtr Threads(RequestPtr request);
    virtual ResponsePtr DebugInConsole(RequestPtr request);
    virtual ResponsePtr StackTrace(RequestPtr request);
    virtual ResponsePtr Scopes(RequestPtr request);
    virtual ResponsePtr Variables(RequestPtr request);
    virtual ResponsePtr Evaluate(RequestPtr request);
    virtual ResponsePtr SetVariable(RequestPtr request);
    virtual ResponsePtr ReadMemory(RequestPtr request);
    virtual ResponsePtr WriteMemory(RequestPtr request);
    virtual ResponsePtr SetExecutionPoint(RequestPtr request);
    virtual ResponsePtr SetBreakpoints(RequestPtr request);
    virtual ResponsePtr SetFunctionBreakpoints(RequestPtr request);
    virtual ResponsePtr SetExceptionBreakpoints(RequestPtr request);
    virtual ResponsePtr DataBreakpointInfo(RequestPtr request);
    virtual ResponsePtr SetDataBreakpoints(RequestPtr request);
    virtual ResponsePtr SetInstructionBreakpoints(RequestPtr request);
    virtual ResponsePtr Undo(RequestPtr request);
    virtual ResponsePtr ReverseStepOver(RequestPtr request);
    virtual ResponsePtr ReverseContinue(RequestPtr request);
    virtual ResponsePtr GotoRecordPoint(RequestPtr request);
    virtual ResponsePtr RecordPoints(RequestPtr request);
    virtual ResponsePtr Disassemble(RequestPtr request);
    virtual ResponsePtr Source(RequestPtr request);

    // Runs one LLDB command line; true when the interpreter ran it, whatever its own verdict.
    bool ExecCommand(const std::string& command, std::string& output, bool& succeeded);
    bool ExecCommand(const std::string& command);

    ResponsePtr OnDapRequestInNormal(RequestPtr request, const std::string& command, int requestSeq);
    // Answers the request with success false and the message.
    void Refuse(const Protocol::Request& request, const std::string& message);
    ResponsePtr OnDapRequestInUndo(RequestPtr request, const std::string& command, int requestSeq);
    void SendUndoEvent(const std::string& command);
    // Undo mode: answers from the record, or the command's own operation and then
    // the undo event of a move. Nothing is recorded.
    void DispatchInUndo(RequestPtr request, const RequestArgumentsContent& content, const std::string& command,
        int requestSeq);
    BreakpointType GetBreakpointType(int id);

    template <typename T>
    ResponsePtr CompleteSuccessResponse(std::unique_ptr<T>& response, int requestSeq)
    {
        if (!response) {
            LOGE("Response pointer is nullptr!");
            return nullptr;
        }
        response->request_seq = static_cast<uint32_t>(requestSeq);
        response->seq = NextSeq();
        response->success = true;
        return std::move(response);
    }

    template <typename T>
    ResponsePtr CompleteFailureResponse(std::unique_ptr<T>& response, const std::string& message, int requestSeq)
    {
        if (!response) {
            LOGE("Response pointer is nullptr!");
            return nullptr;
        }
        LOGE(message);
        response->request_seq = static_cast<uint32_t>(requestSeq);
        response->seq = NextSeq();
        response->message = message;
        response->success = false;
        return std::move(response);
    }

    DebuggerSettings GetSettings() const { return settings; }
    void SetSettings(const DebuggerSettings& changed) { settings = changed; }

    std::map<std::string, RequestOperation> requestHandlers;
    DebuggerSettings settings;
    lldb::SBDebugger sbDebugger;
    lldb::SBTarget sbTarget;
    lldb::SBListener sbListener;
    // Frames, scopes and values named to the client during the current stop.
    VariableReferenceStore variableReferences;
    // Disassembled ranges served as sources; replaced whenever launch or attach creates a target.
    DisassemblyManager disassemblyManager;
    std::shared_ptr<LLDBApiEventHandler> eventHandler;
    // LLDB breakpoint ids by what they were created for. The listener thread reads
    // them while the breakpoint requests change them, so each is used under its lock.
    std::mutex breakpointMapMutex;  // functionBreakpoints, sourceBreakpoints, instructionBreakpoints
    // LLDB announces a breakpoint to the listener the moment a request makes or deletes it,
    // before the request has recorded or forgotten it. Every breakpoint request (source,
    // function, instruction, exception, data) holds this lock while it changes LLDB's
    // breakpoints and their records, and the listener while it decides whether an announced
    // breakpoint was made outside the requests, so it never records a request's breakpoint a
    // second time nor tells the client of what its own request did.
    // It is taken before breakpointMapMutex; never wait for an LLDB event while holding it.
    std::mutex breakpointRequestMutex;
    // The source, function and instruction breakpoints that the requests made, by id;
    // under breakpointMapMutex.
    std::map<int, ClientBreakpoint> clientBreakpoints;
    std::map<std::string, std::set<int>> functionBreakpoints;
    std::mutex dataBreakpointMutex;
    std::set<int> dataBreakpoints;
    std::mutex exceptionBreakpointMutex;
    std::set<int> exceptionBreakpoints;
    std::map<std::string, std::set<int>> sourceBreakpoints;
    std::map<int, std::string> instructionBreakpoints;
    int32_t lldbLanguage = lldb::eLanguageTypeC_plus_plus_14;
    RunRequests runRequests;
    // The index id of the thread that the last step request resumed, for the listener's
    // "continued" event.
    std::atomic<uint32_t> steppedThread{0};
    // Held while a request runs, so that the session's end never tears LLDB down under it,
    // and so that the listener reads a new module only while no request works in LLDB.
    // The end waits a while for a running request, not for ever: one that never finishes
    // must not keep the program alive after its client has gone. Taken before the
    // listener's handling lock.
    std::timed_mutex requestMutex;

private:
    static constexpr size_t MAX_THREAD_NAME = 31;

    template <typename Handler>
    ResponsePtr RunHandler(RequestPtr request);
    template <typename Request, typename Response, typename Work>
    ResponsePtr Execute(const RequestPtr& request, const std::string& requestClass, const std::string& logPrefix,
        Work work);
    template <typename Request, typename Response, typename Step>
    ResponsePtr StepThread(const RequestPtr& request, const std::string& requestClass, Step step);
    // Runs the start or resume call with the debuggee counted as running.
    lldb::SBError RunDebuggee(const RunRequests::Call& run);
    lldb::SBError Resume(RunRequests::Request request, const RunRequests::Call& resume);

    void CreateCPlusPlusCategory();
    // Ends or detaches the debuggee (by default a launched one ends and an attached one
    // is detached), disconnects a remote platform and destroys the LLDB debugger; the
    // text of a failed detach or kill, which leaves the debugger in place.
    std::optional<std::string> EndDebugging(std::optional<bool> terminateDebuggee);
    bool PauseForEnd(lldb::SBProcess process);
    std::optional<std::string> DetachDebuggee(lldb::SBProcess process, bool paused);
    std::optional<std::string> TerminateDebuggee(lldb::SBProcess process);
    void ForgetDestroyedTarget();

    static constexpr std::chrono::seconds REQUEST_END_WAIT{5};

    bool AddInternalTypeSummaries();
    static bool AddCharTypeSummaries(lldb::SBTypeCategory category);
    static bool AddCharTypeSummary(lldb::SBTypeCategory category, const char* typeName);
    static bool CharSummaryProvider(lldb::SBValue value, lldb::SBTypeSummaryOptions options, lldb::SBStream& stream);
};

}  // namespace Dap

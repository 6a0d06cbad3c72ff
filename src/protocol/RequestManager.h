#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/BreakpointRequests.h"
#include "protocol/ExecutionRequests.h"
#include "protocol/InspectionRequests.h"
#include "protocol/LifecycleRequests.h"

namespace Dap {

// Turns the JSON of every request a client sends into its request object, and
// the one request the adapter sends (runInTerminal) into JSON. One instance per
// process; the debug session calls Init at every session start.
//
// Failures come back in three ways:
// - an empty result, after one ERROR line in the log: text that is not JSON, a
//   body nested deeper than MAX_NESTING_DEPTH, a message that is not a request,
//   a request without a command text or a "seq";
// - an InvalidRequest of the command and seq, after one ERROR line, for a request
//   of a served command whose arguments lack a required key, hold a value of the
//   wrong JSON type or a name that a converter requires to be known, or lack a
//   member of an entry; its text says which, and the debugger refuses it with that;
// - an exception, nlohmann::json::type_error 302, for a "seq" that is not a number
//   or boolean. FromJson lets it out without a log line: its caller catches
//   std::exception, logs the frame and drops it without an answer.
class RequestManager {
public:
    using RequestFunc = std::function<std::unique_ptr<Protocol::Request>(const nlohmann::json&)>;
    using RequestJsonFunc = std::function<std::optional<nlohmann::json>(const Protocol::Request&)>;

    // Arrays and objects nested deeper than this are refused before they are walked.
    static constexpr std::size_t MAX_NESTING_DEPTH = 512;

    // Created on first use and never destroyed: detached threads may convert while the process ends.
    static RequestManager& GetInstance();

    RequestManager(const RequestManager&) = delete;
    RequestManager& operator=(const RequestManager&) = delete;

    // Fills both maps under the mutex the first time; later calls change nothing.
    void Init();
    bool IsInitialized();
    // Empties the converter map (the writer map keeps its entry) and clears the flag.
    void Clear();

    // Parses the body text of one frame and converts it. The conversion runs without the lock.
    std::unique_ptr<Protocol::Request> FromJson(const std::string& text);
    std::unique_ptr<Protocol::Request> FromJson(const nlohmann::json& json);
    // The JSON message of a request the adapter sends; empty (logged) for a command without a writer.
    std::optional<nlohmann::json> ToJson(const Protocol::Request& request);

    // Copies of the stored functions, taken under the mutex and run by the caller without it.
    std::optional<RequestFunc> GetRequestFunc(const std::string& command);
    std::optional<RequestJsonFunc> GetRequestJsonFunc(const std::string& command);

    // True for an object whose "type" is the JSON string "request".
    static bool IsRequestJson(const nlohmann::json& json);
    // The "command" text, or "" when it is absent or not a string.
    static std::string GetCommand(const nlohmann::json& json);
    // True when json is an object holding key with a value other than null.
    static bool IsJsonKeyValid(const nlohmann::json& json, const std::string& key);
    // False when "seq", "type" or "command" is absent or null; throws type_error 302 for a
    // "seq" that is not a number or boolean, or a "type" that is not a string.
    static bool SetRequestBaseInfo(Protocol::Request& request, const nlohmann::json& json);
    static void RequestBaseInfoToJson(const Protocol::Request& request, nlohmann::json& json);
    static std::optional<nlohmann::json> RunInTerminalRequestToJson(const Protocol::Request& request);

    // The converters: the whole request message in, the request object out, an InvalidRequest
    // or empty after one logged failure (see above).
    static std::unique_ptr<Protocol::Request> ToInitializeRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToLaunchRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToAttachRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToConfigurationDoneRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToRestartRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToDisconnectRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToTerminateRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToSetBreakpointsRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToBreakpointLocationsRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToSetFunctionBreakpointsRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToDataBreakpointInfoRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToSetDataBreakpointsRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToSetExceptionBreakpointsRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToSetInstructionBreakpointsRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToContinueRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToPauseRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToNextRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToStepInRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToStepOutRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToStackTraceRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToThreadsRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToScopesRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToVariablesRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToVariablesExpandRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToPreVariables(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToSetVariableRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToDisassembleRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToEvaluateRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToDebugInConsoleRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToSourceRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToReadMemoryRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToWriteMemoryRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToReverseStepOverRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToUndoRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToReverseContinueRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToSetExecutionPointRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToRecordPointsRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToGotoRecordPointRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToContinueInReverseRequest(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToStepInReverseRequest(const nlohmann::json& json);

    // Readers the converters share. json is the whole request message unless said otherwise.
    static void SetLaunchArguments(const nlohmann::json& json, Protocol::LaunchRequestArguments& arguments);
    static void SetAttachArguments(const nlohmann::json& json, Protocol::AttachRequestArguments& arguments);
    // pipeTransport is the value of "pipeTransport"; true when host, transportType, user
    // and transportToolPath were all there.
    static bool SetRequestTransport(const nlohmann::json& pipeTransport, Protocol::PipeTransport& transport);
    static std::vector<Protocol::SetupCommand> ParseSetupCommands(const nlohmann::json& array);
    static std::vector<std::string> ParseStringArray(const nlohmann::json& array);
    // source is a DAP Source object; false after a logged failure of a nested source or checksum.
    static bool SetRequestSource(const nlohmann::json& source, Protocol::Source& record);
    static bool SetFilter(const nlohmann::json& json, std::vector<Protocol::ExceptionFilterOptions>& filters);
    static bool SetExceptionOptions(const nlohmann::json& json, std::vector<Protocol::ExceptionOptions>& options);
    // element is one function breakpoint; reads its "data" value.
    static Protocol::FunctionBreakpointData ParseFunctionBreakpointData(const nlohmann::json& element);
    static Protocol::VariablesArguments ParseVariablesArguments(const nlohmann::json& json);

private:
    RequestManager() = default;

    std::unique_ptr<Protocol::Request> ConvertParsed(const nlohmann::json& json);
    static std::unique_ptr<Protocol::Request> ToUnknownRequest(const nlohmann::json& json, const std::string& command);

    bool initialized_ = false;
    std::mutex mutex_;
    std::map<std::string, RequestFunc> requestFuncs_;
    std::map<std::string, RequestJsonFunc> requestJsonFuncs_;
};

}  // namespace Dap

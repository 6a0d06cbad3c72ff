/*
 * Converts DAP request messages between JSON and request objects through two command-keyed maps of
 * function objects held by one process-wide instance. Init fills both maps under the mutex. Clear
 * empties only the converter map, so a later Init refills it. FromJson first checks nesting depth,
 * then ConvertParsed checks that the message is a request, looks up a converter by its "command"
 * and runs it. A command without a converter becomes an UnknownRequest. ToJson goes the other way
 * for requests the adapter sends. The getters hand out copies, so the lock covers only the lookup
 * and never a conversion.
 */
#include "protocol/RequestManager.h"

#include "protocol/LifecycleRequests.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/RequestReaders.h"

namespace Dap {

using namespace Protocol;
using RequestReaders::IsPresent;
using RequestReaders::LogError;

namespace {

// How much of a refused over-deep body goes into the log.
constexpr std::size_t LOGGED_PREFIX_BYTES = 256;

}  // namespace

RequestManager& RequestManager::GetInstance()
{
    // The instance is allocated on the heap and never deleted, so no static destructor tears down
    // the maps at exit. Initialization of a function-local static runs once even when the first
    // calls race.
    static RequestManager* instance = new RequestManager;  // outlives every detached thread
    return *instance;
}

void RequestManager::Init()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A repeated Init returns here; the flag also keeps a second fill from walking the table
    // again.
    if (initialized_) {
        return;
    }
    // What the adapter serves, one command a line; an insertion never replaces an entry.
    const std::pair<const std::string&, RequestFunc> converters[] = {
        {COMMAND_INITIALIZE, ToInitializeRequest},
        {COMMAND_LAUNCH, ToLaunchRequest},
        {COMMAND_ATTACH, ToAttachRequest},
        {COMMAND_CONFIGURATION_DONE, ToConfigurationDoneRequest},
        {COMMAND_RESTART, ToRestartRequest},
        {COMMAND_DISCONNECT, ToDisconnectRequest},
        {COMMAND_TERMINATE, ToTerminateRequest},
        {COMMAND_SET_BREAKPOINTS, ToSetBreakpointsRequest},
        {COMMAND_BREAKPOINT_LOCATIONS, ToBreakpointLocationsRequest},
        {COMMAND_SET_FUNCTION_BREAKPOINTS, ToSetFunctionBreakpointsRequest},
        {COMMAND_DATA_BREAKPOINT_INFO, ToDataBreakpointInfoRequest},
        {COMMAND_SET_DATA_BREAKPOINTS, ToSetDataBreakpointsRequest},
        {COMMAND_SET_EXCEPTION_BREAKPOINTS, ToSetExceptionBreakpointsRequest},
        {COMMAND_SET_INSTRUCTION_BREAKPOINTS, ToSetInstructionBreakpointsRequest},
        {COMMAND_CONTINUE, ToContinueRequest},
        {COMMAND_PAUSE, ToPauseRequest},
        {COMMAND_NEXT, ToNextRequest},
        {COMMAND_STEP_IN, ToStepInRequest},
        {COMMAND_STEP_OUT, ToStepOutRequest},
        {COMMAND_STACK_TRACE, ToStackTraceRequest},
        {COMMAND_THREADS, ToThreadsRequest},
        {COMMAND_SCOPES, ToScopesRequest},
        {COMMAND_VARIABLES, ToVariablesRequest},
        {COMMAND_VARIABLES_EXPAND, ToVariablesExpandRequest},
        {COMMAND_PRE_VARIABLES, ToPreVariables},
        {COMMAND_SET_VARIABLE, ToSetVariableRequest},
        {COMMAND_DISASSEMBLE, ToDisassembleRequest},
        {COMMAND_EVALUATE, ToEvaluateRequest},
        {COMMAND_DEBUG_IN_CONSOLE, ToDebugInConsoleRequest},
        {COMMAND_SOURCE, ToSourceRequest},
        {COMMAND_READ_MEMORY, ToReadMemoryRequest},
        {COMMAND_WRITE_MEMORY, ToWriteMemoryRequest},
        {COMMAND_REVERSE_STEP_OVER, ToReverseStepOverRequest},
        {COMMAND_UNDO, ToUndoRequest},
        {COMMAND_REVERSE_CONTINUE, ToReverseContinueRequest},
        {COMMAND_SET_EXECUTION_POINT, ToSetExecutionPointRequest},
        {COMMAND_RECORD_POINTS, ToRecordPointsRequest},
        {COMMAND_GOTO_RECORD_POINT, ToGotoRecordPointRequest},
        {COMMAND_CONTINUE_IN_REVERSE, ToContinueInReverseRequest},
        {COMMAND_STEP_IN_REVERSE, ToStepInReverseRequest},
    };
    // Each key is copied from its constant into the map, so the map does not depend on the pair's
    // references after this loop.
    for (const auto& [command, converter] : converters) {
        requestFuncs_.emplace(command, converter);
    }
    // After a Clear this key is still present, so emplace leaves the existing writer in place.
    requestJsonFuncs_.emplace(COMMAND_RUN_IN_TERMINAL, RunInTerminalRequestToJson);
    // The lock is held through the whole fill, so IsInitialized and the getters see either empty
    // maps or full ones, never a partial fill.
    initialized_ = true;
}

bool RequestManager::IsInitialized()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return initialized_;
}

void RequestManager::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (initialized_) {
        // Only the converters go. ToJson keeps its runInTerminal writer, while FromJson routes
        // every named, numbered request to ToUnknownRequest until Init runs again.
        requestFuncs_.clear();
        initialized_ = false;
    }
}

std::optional<RequestManager::RequestFunc> RequestManager::GetRequestFunc(const std::string& command)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = requestFuncs_.find(command);
    if (found == requestFuncs_.end()) {
        return std::nullopt;
    }
    // The std::function is returned by value, so the caller runs it after the lock is released,
    // and a later Clear does not affect the copy.
    return found->second;
}

std::optional<RequestManager::RequestJsonFunc> RequestManager::GetRequestJsonFunc(const std::string& command)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = requestJsonFuncs_.find(command);
    if (found == requestJsonFuncs_.end()) {
        // This getter logs on its own. ToJson then logs again for the same command.
        LOGE("not find target function, command is:", command);
        return std::nullopt;
    }
    return found->second;
}

std::unique_ptr<Request> RequestManager::FromJson(const std::string& text)
{
    // Checked on the text, so that no nested value is ever built, copied, dumped or destroyed.
    if (RequestReaders::TextNestsDeeperThan(text, MAX_NESTING_DEPTH)) {
        // substr clips at the text's end, so a short body is logged whole. A body of any size adds
        // at most a 256-byte excerpt, masked, to the log.
        LOGE("json nested deeper than ", MAX_NESTING_DEPTH, " levels, ", text.size(), " bytes, requestStr begins:",
            MaskPasswords(text.substr(0, LOGGED_PREFIX_BYTES)));
        return nullptr;
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        // Invalid text, and also a number too large for a double (out_of_range 406).
        LOGE("wrong json String, requestStr is:", PasswordsMasked{text});
        // Unlike the depth case, the whole text is logged here, with passwords masked.
        return nullptr;
    }
    return ConvertParsed(json);
}

std::unique_ptr<Request> RequestManager::FromJson(const nlohmann::json& json)
{
    // The value is already built here, so this check keeps over-deep input away from the
    // converters only. Its depth count matches the text scan's.
    if (RequestReaders::NestsDeeperThan(json, MAX_NESTING_DEPTH)) {
        LOGE("json nested deeper than ", MAX_NESTING_DEPTH, " levels, request is dropped");
        return nullptr;
    }
    return ConvertParsed(json);
}

std::unique_ptr<Request> RequestManager::ConvertParsed(const nlohmann::json& json)
{
    // A non-object, a message without "type", or one of another type such as a response ends here
    // with an empty result.
    if (!IsRequestJson(json)) {
        LogError("FromJson", __LINE__, "this not request, requestJson is:", json);
        return nullptr;
    }
    // An absent or non-string command reads as "". When no converter matches, ToUnknownRequest
    // drops that case.
    std::string command = GetCommand(json);
    std::optional<RequestFunc> converter = GetRequestFunc(command);
    if (!converter) {
        LogError("FromJson", __LINE__, "not find target function, command is:", command);
        return ToUnknownRequest(json, command);
    }
    // The converter runs without the mutex, so other threads can look up and convert at the same
    // time.
    return (*converter)(json);
}

// Named by a text and numbered, it is still a request that the client waits to have answered.
std::unique_ptr<Request> RequestManager::ToUnknownRequest(const nlohmann::json& json, const std::string& command)
{
    // Without a command text nothing can be named in an answer. ConvertParsed has already logged
    // the miss.
    if (command.empty()) {
        return nullptr;
    }
    auto request = std::make_unique<UnknownRequest>(command);
    // A missing or null seq, type or command gives an empty result. A seq that is not a number or
    // boolean throws out of here and through FromJson.
    return SetRequestBaseInfo(*request, json) ? std::move(request) : nullptr;
}

std::optional<nlohmann::json> RequestManager::ToJson(const Request& request)
{
    std::string command = request.command;
    std::optional<RequestJsonFunc> writer = GetRequestJsonFunc(command);
    if (!writer) {
        LOGE("not find target function, request is:", command);
        return std::nullopt;
    }
    // The writer also runs without the lock.
    return (*writer)(request);
}

bool RequestManager::IsRequestJson(const nlohmann::json& json)
{
    if (!json.is_object()) {
        return false;
    }
    auto type = json.find("type");
    // A json value compared with a string is unequal when it is not a string, so a numeric "type"
    // gives false rather than throwing.
    return type != json.end() && *type == TYPE_REQUEST;
}

std::string RequestManager::GetCommand(const nlohmann::json& json)
{
    if (!json.is_object()) {
        return "";
    }
    auto command = json.find("command");
    // get is reached only after is_string, so no type_error can come from here.
    return command != json.end() && command->is_string() ? command->get<std::string>() : "";
}

bool RequestManager::IsJsonKeyValid(const nlohmann::json& json, const std::string& key)
{
    if (!json.is_object()) {
        return false;
    }
    auto found = json.find(key);
    // A null counts as absent, so {"seq": null} fails SetRequestBaseInfo and FindMissing just as a
    // missing key would.
    return found != json.end() && !found->is_null();
}

bool RequestManager::SetRequestBaseInfo(Request& request, const nlohmann::json& json)
{
    // Only presence is checked. "command" is not read here, and request.command stays as the
    // request object already holds it.
    if (!IsPresent(json, "seq") || !IsPresent(json, "type") || !IsPresent(json, "command")) {
        return false;
    }
    // A fractional seq is cut toward zero and a large one keeps its low 32 bits, e.g. 4294967297.5
    // becomes 4294967297 and then 1.
    request.seq = RequestReaders::ReadUInt32(json.at("seq"));
    // A non-string type throws type_error 302. An unknown name leaves request.type as it was.
    if (auto type = MessageTypeNames.ValueOf(json.at("type").get<std::string>())) {
        request.type = *type;
    }
    return true;
}

void RequestManager::RequestBaseInfoToJson(const Request& request, nlohmann::json& json)
{
    // The written type is always "request", whatever request.type holds.
    json["type"] = TYPE_REQUEST;
    json["seq"] = request.seq;
    json["command"] = request.command;
}

std::optional<nlohmann::json> RequestManager::RunInTerminalRequestToJson(const Request& request)
{
    // The command text alone is not trusted to pick the type. A request of another class reaching
    // this writer gives an empty result.
    const auto* runInTerminal = dynamic_cast<const RunInTerminalRequest*>(&request);
    if (runInTerminal == nullptr) {
        LogError("RunInTerminalRequestToJson", __LINE__, "not a runInTerminal request, command is:", request.command);
        return std::nullopt;
    }
    const RunInTerminalRequestArguments& arguments = runInTerminal->arguments;
    nlohmann::json message;
    RequestBaseInfoToJson(request, message);
    // cwd and args are always written; kind, title and env only when set.
    nlohmann::json body = {{"cwd", arguments.cwd}, {"args", arguments.args}};
    if (arguments.kind) {
        if (auto kind = RunInTerminalKindNames.NameOf(*arguments.kind)) {  // a value without a name is left out
            body["kind"] = *kind;
        }
    }
    if (arguments.title) {
        body["title"] = *arguments.title;
    }
    if (arguments.env) {
        // Starting from an object means an empty env map is written as {} rather than null.
        nlohmann::json env = nlohmann::json::object();
        for (const auto& [name, value] : *arguments.env) {
            env[name] = value;
        }
        body["env"] = std::move(env);
    }
    message["arguments"] = std::move(body);
    return message;
}

}  // namespace Dap

/*
 * Converts between response objects and protocol JSON messages through a process-wide singleton.
 * Init fills three tables under the mutex: command name to typed JSON writer, the three variables
 * commands to a streaming text writer, and the client's runInTerminal answer to a converter. Each
 * lookup copies the function out under the lock, and the function then runs unlocked. Outgoing
 * responses take ToText, which uses the text writer or else falls back to ToJson. ToJson writes
 * header, body and check, then repairs UTF-8. Incoming text is depth-checked, parsed, checked for
 * type and command, and handed to its converter; until Init runs, every lookup fails.
 */
#include "protocol/ResponseManager.h"

#include <utility>

#include "common/Log.h"
#include "protocol/JsonWrite.h"
#include "protocol/JsonWriteGuard.h"
#include "protocol/MessageText.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/RecordWriters.h"
#include "protocol/RequestManager.h"
#include "protocol/RequestReaders.h"
#include "protocol/ResponseWriters.h"

namespace Dap {
namespace {

using Protocol::Response;

// Client messages are held to the request side's nesting limit, so that no log line
// or conversion of a hostile body runs out of stack.
constexpr std::size_t MAX_NESTING_DEPTH = RequestManager::MAX_NESTING_DEPTH;
// Only this many leading bytes of an over-deep message are logged, so a huge body does not flood
// the log.
constexpr std::size_t LOGGED_PREFIX_BYTES = 256;

const char* const CLASS_MISMATCH = "response class does not match its command, response is:";
// The keys SetResponseBaseInfo reads without checking; "message" is optional and so is not listed.
const char* const HEADER_KEYS[] = {"seq", "type", "command", "request_seq", "success"};

// False for a non-object or when any header key is missing; the value types are not checked here,
// so a wrong type shows up later as a JSON exception.
bool HasHeaderKeys(const nlohmann::json& json)
{
    if (!json.is_object()) {
        return false;
    }
    for (const char* key : HEADER_KEYS) {
        if (!json.contains(key)) {
            return false;
        }
    }
    return true;
}

// A process id of the client's body: a number, read as the request side reads numbers
// (a fraction is cut toward zero, a value beyond 64 bits saturates); a value of another
// JSON type fails the conversion. An absent key leaves the id unset.
bool ReadProcessId(const nlohmann::json& body, const char* key, std::optional<int64_t>& id)
{
    // No body, a body that is not an object, or no such key all leave the id unset and still
    // succeed; for example, a body of [] reads as having no ids.
    if (!body.is_object() || !body.contains(key)) {
        return true;
    }
    const nlohmann::json& value = body.at(key);
    if (!value.is_number()) {
        return false;
    }
    id = RequestReaders::ReadInt64(value);
    return true;
}

// Fills the header and both optional process ids; false when the header is incomplete or mistyped,
// or when an id is present but not a number, for example "processId":"12".
bool ReadRunInTerminalResponse(Protocol::RunInTerminalResponse& response, const nlohmann::json& json)
{
    // The try covers only the header, whose get<> calls throw on a wrong type; ReadProcessId
    // checks the type itself before reading.
    try {
        if (!ResponseManager::SetResponseBaseInfo(response, json)) {
            return false;
        }
    } catch (const nlohmann::json::exception&) {
        // A header value of the wrong JSON type: the client's answer cannot be used.
        return false;
    }
    // A missing body becomes null, which ReadProcessId treats as having no ids.
    const nlohmann::json body = json.contains("body") ? json.at("body") : nlohmann::json();
    return ReadProcessId(body, "processId", response.processId) &&
           ReadProcessId(body, "shellProcessId", response.shellProcessId);
}

// Returns a copy of the mapped function so the caller can run it after the mutex is released,
// without holding a reference into the map.
template <typename Map>
std::optional<typename Map::mapped_type> CopyOf(const Map& map, const std::string& key)
{
    auto found = map.find(key);
    if (found == map.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace

ResponseManager& ResponseManager::GetInstance()
{
    static ResponseManager* instance = new ResponseManager;  // outlives every detached thread
    return *instance;
}

template <typename T>
std::optional<nlohmann::json> ResponseManager::ToResponseJson(const T& response)
{
    // The header comes first, then the body overload picked at compile time by T; a class without
    // a body of its own resolves to the Response overload, which writes nothing.
    nlohmann::json message;
    ToResponseBaseJson(response, message);
    nlohmann::json body;
    Protocol::WriteResponseBody(body, response);
    // A writer that added no key leaves the body null, so a launch response, for example, is sent
    // without a "body" key.
    if (!body.is_null()) {
        message["body"] = std::move(body);
    }
    // Runs after the body is attached, because the evaluate check inspects and may rewrite the
    // whole message; for any other T it is the empty Response overload.
    Protocol::CheckResponseMessage(message, response);
    return message;
}

// The command decides the class; a response of another class carrying it is refused
// rather than read as something it is not.
template <typename T>
std::optional<nlohmann::json> ResponseManager::ToResponseJsonEntry(const Response& response)
{
    // With T = Response the cast succeeds for every response object, so body-less commands accept
    // any class.
    const T* typed = dynamic_cast<const T*>(&response);
    if (typed == nullptr) {
        LOGE(CLASS_MISMATCH, response.command);
        return std::nullopt;
    }
    return ToResponseJson(*typed);
}

// The same message as ToResponseJson writes, with its invalid UTF-8 replaced as ToJson
// does, but the variables go straight from the records to the text.
std::optional<std::string> ResponseManager::ToVariablesResponseText(const Response& response)
{
    const auto* typed = dynamic_cast<const Protocol::VariablesResponse*>(&response);
    if (typed == nullptr) {
        LOGE(CLASS_MISMATCH, response.command);
        return std::nullopt;
    }
    nlohmann::json message;
    ToResponseBaseJson(*typed, message);
    // This creates message["body"] as an object holding the count and an empty variables array;
    // the list itself appears only in the text.
    Protocol::WriteResponseBodyHead(message["body"], *typed);
    // The header and body head are repaired before the text is produced; each element is repaired
    // as it is built.
    bool replaced = Protocol::ReplaceInvalidUtf8(message);
    std::string text =
        Protocol::MessageTextWithList(message, "variables", typed->variables.size(), [&](std::size_t i) {
            nlohmann::json element = Protocol::VariablesResponseElement(typed->variables[i]);
            // The call stands before || so every element is repaired, even after an earlier one
            // has set the flag.
            replaced = Protocol::ReplaceInvalidUtf8(element) || replaced;
            return element;
        });
    // One warning per response, however many elements were repaired.
    if (replaced) {
        LOGW("invalid UTF-8 replaced in response, command is:", response.command);
    }
    return text;
}

void ResponseManager::Init()
{
    using namespace Protocol;
    std::lock_guard<std::mutex> lock(mutex_);
    // A second call returns at once, so the tables are filled once until Clear resets the flag.
    if (initialized_) {
        return;
    }
    // Commands without a body of their own are written from the Response base, so any
    // response class may carry them.
    const std::pair<std::string, ResponseJsonWriter> writers[] = {
        {"", ToResponseJsonEntry<ErrorResponse>},
        {COMMAND_INITIALIZE, ToResponseJsonEntry<InitializeResponse>},
        {COMMAND_CONFIGURATION_DONE, ToResponseJsonEntry<Response>},
        {COMMAND_LAUNCH, ToResponseJsonEntry<Response>},
        {COMMAND_ATTACH, ToResponseJsonEntry<Response>},
        {COMMAND_DISCONNECT, ToResponseJsonEntry<Response>},
        {COMMAND_TERMINATE, ToResponseJsonEntry<Response>},
        {COMMAND_BREAKPOINT_LOCATIONS, ToResponseJsonEntry<BreakpointLocationsResponse>},
        {COMMAND_SET_BREAKPOINTS, ToResponseJsonEntry<SetBreakpointsResponse>},
        {COMMAND_SET_INSTRUCTION_BREAKPOINTS, ToResponseJsonEntry<SetInstructionBreakpointsResponse>},
        {COMMAND_SET_FUNCTION_BREAKPOINTS, ToResponseJsonEntry<SetFunctionBreakpointsResponse>},
        {COMMAND_DATA_BREAKPOINT_INFO, ToResponseJsonEntry<DataBreakpointInfoResponse>},
        {COMMAND_SET_EXCEPTION_BREAKPOINTS, ToResponseJsonEntry<SetExceptionBreakpointsResponse>},
        {COMMAND_SET_DATA_BREAKPOINTS, ToResponseJsonEntry<SetDataBreakpointsResponse>},
        {COMMAND_CONTINUE, ToResponseJsonEntry<ContinueResponse>},
        {COMMAND_NEXT, ToResponseJsonEntry<Response>},
        {COMMAND_STEP_IN, ToResponseJsonEntry<Response>},
        {COMMAND_STEP_OUT, ToResponseJsonEntry<Response>},
        {COMMAND_STACK_TRACE, ToResponseJsonEntry<StackTraceResponse>},
        {COMMAND_THREADS, ToResponseJsonEntry<ThreadsResponse>},
        {COMMAND_SCOPES, ToResponseJsonEntry<ScopesResponse>},
        {COMMAND_VARIABLES, ToResponseJsonEntry<VariablesResponse>},
        {COMMAND_VARIABLES_EXPAND, ToResponseJsonEntry<VariablesResponse>},
        {COMMAND_PRE_VARIABLES, ToResponseJsonEntry<VariablesResponse>},
        {COMMAND_SET_VARIABLE, ToResponseJsonEntry<SetVariableResponse>},
        {COMMAND_PAUSE, ToResponseJsonEntry<Response>},
        {COMMAND_DISASSEMBLE, ToResponseJsonEntry<DisassembleResponse>},
        {COMMAND_EVALUATE, ToResponseJsonEntry<EvaluateResponse>},
        {COMMAND_DEBUG_IN_CONSOLE, ToResponseJsonEntry<DebugInConsoleResponse>},
        {COMMAND_SOURCE, ToResponseJsonEntry<SourceResponse>},
        {COMMAND_READ_MEMORY, ToResponseJsonEntry<ReadMemoryResponse>},
        {COMMAND_WRITE_MEMORY, ToResponseJsonEntry<WriteMemoryResponse>},
        {COMMAND_REVERSE_STEP_OVER, ToResponseJsonEntry<Response>},
        {COMMAND_UNDO, ToResponseJsonEntry<Response>},
        {COMMAND_REVERSE_CONTINUE, ToResponseJsonEntry<Response>},
        {COMMAND_SET_EXECUTION_POINT, ToResponseJsonEntry<Response>},
        {COMMAND_RECORD_POINTS, ToResponseJsonEntry<RecordPointsResponse>},
        {COMMAND_GOTO_RECORD_POINT, ToResponseJsonEntry<Response>},
        {COMMAND_CONTINUE_IN_REVERSE, ToResponseJsonEntry<Response>},
        {COMMAND_STEP_IN_REVERSE, ToResponseJsonEntry<Response>},
    };
    // The "" key holds the ErrorResponse writer; ToJson looks it up for every error response,
    // whatever command it answers.
    writers_.insert(std::begin(writers), std::end(writers));
    // Only these three commands get a text writer; ToText falls back to ToJson for all others.
    for (const std::string& command : {COMMAND_VARIABLES, COMMAND_VARIABLES_EXPAND, COMMAND_PRE_VARIABLES}) {
        textWriters_.emplace(command, ToVariablesResponseText);
    }
    // emplace keeps an existing entry, so a repeat Init after Clear, which leaves converters_
    // filled, finds the converter already present and leaves it.
    converters_.emplace(COMMAND_RUN_IN_TERMINAL, ToRunInTerminalResponse);
    initialized_ = true;
}

bool ResponseManager::IsInitialized()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return initialized_;
}

void ResponseManager::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Resetting the flag lets the next Init refill both writer maps.
    if (initialized_) {
        writers_.clear();
        textWriters_.clear();
        initialized_ = false;
    }
}

std::optional<Protocol::ResponseJsonWriter> ResponseManager::GetResponseJsonFunc(const std::string& command)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return CopyOf(writers_, command);
}

std::optional<Protocol::ResponseConverter> ResponseManager::GetResponseFunc(const std::string& command)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return CopyOf(converters_, command);
}

std::optional<nlohmann::json> ResponseManager::ToJson(const Response& response)
{
    std::string command = response.command;
    // An error response is written as one, whatever command it answers.
    const bool refusal = dynamic_cast<const Protocol::ErrorResponse*>(&response) != nullptr;
    // For example, an ErrorResponse answering "launch" is looked up under "" and written by the
    // ErrorResponse writer, while its header still says "launch".
    std::optional<Protocol::ResponseJsonWriter> writer = GetResponseJsonFunc(refusal ? "" : command);
    if (!writer) {
        LOGE("not find target function, response is:", command);
        return std::nullopt;
    }
    std::optional<nlohmann::json> json =
        Protocol::WriteGuarded([&] { return (*writer)(response); }, "Parse response failed, json error: ");
    // Repair runs only on a produced message, and the warning names the command once.
    if (json && Protocol::ReplaceInvalidUtf8(*json)) {
        LOGW("invalid UTF-8 replaced in response, command is:", command);
    }
    return json;
}

std::optional<std::string> ResponseManager::ToText(const Response& response)
{
    std::optional<Protocol::ResponseTextWriter> writer;
    // An error response has no variables to write: ToJson writes it as one.
    if (dynamic_cast<const Protocol::ErrorResponse*>(&response) == nullptr) {
        // The lock covers only the lookup; the copied writer runs unlocked.
        std::lock_guard<std::mutex> lock(mutex_);
        writer = CopyOf(textWriters_, response.command);
    }
    if (writer) {
        return Protocol::WriteGuarded([&] { return (*writer)(response); }, "Parse response failed, json error: ");
    }
    // Other commands, and every error response, build the tree first and then its text.
    std::optional<nlohmann::json> json = ToJson(response);
    if (!json) {
        return std::nullopt;
    }
    return Protocol::MessageText(*json);
}

std::unique_ptr<Response> ResponseManager::ToResponse(const std::string& text)
{
    // Checked on the raw text before parsing, so the parser never descends into a body that is too
    // deep.
    if (RequestReaders::TextNestsDeeperThan(text, MAX_NESTING_DEPTH)) {
        LOGE("json nested deeper than ", MAX_NESTING_DEPTH, " levels, ", text.size(),
            " bytes, responseJson begins:", text.substr(0, LOGGED_PREFIX_BYTES));
        return nullptr;
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        // Not JSON, or a number the library cannot hold.
        LOGE("wrong json String, responseJson is:", text);
        return nullptr;
    }
    return ToResponse(json);
}

std::unique_ptr<Response> ResponseManager::ToResponse(const nlohmann::json& json)
{
    // Checked again here for callers that hand in a tree they have already parsed.
    if (RequestReaders::NestsDeeperThan(json, MAX_NESTING_DEPTH)) {
        LOGE("json nested deeper than ", MAX_NESTING_DEPTH, " levels, response is dropped");
        return nullptr;
    }
    // Only a message whose "type" equals the response type goes on; a missing key or any other
    // value is refused.
    if (!IsResponseJson(json)) {
        LOGE("this not response, responseJson is:", json);
        return nullptr;
    }
    // A missing or non-string command yields "", which has no converter, so the message is
    // refused; runInTerminal is the only command with a converter.
    std::string command = GetCommand(json);
    std::optional<Protocol::ResponseConverter> converter = GetResponseFunc(command);
    if (!converter) {
        LOGE("not find target function, command is:", command);
        return nullptr;
    }
    // The converter may itself return null, which is passed on to the caller.
    return (*converter)(json);
}

std::string ResponseManager::GetCommand(const nlohmann::json& json)
{
    if (json.is_object() && json.contains("command") && json.at("command").is_string()) {
        return json.at("command").get<std::string>();
    }
    return "";
}

void ResponseManager::ToResponseBaseJson(const Response& response, nlohmann::json& json)
{
    json["type"] = Protocol::TYPE_RESPONSE;
    json["seq"] = response.seq;
    json["request_seq"] = response.request_seq;
    json["success"] = response.success;
    json["command"] = response.command;
    Protocol::WriteIfSet(json, "message", response.message);
}

bool ResponseManager::IsResponseJson(const nlohmann::json& json)
{
    return json.is_object() && json.contains("type") && json.at("type") == Protocol::TYPE_RESPONSE;
}

bool ResponseManager::SetResponseBaseInfo(Response& response, const nlohmann::json& json)
{
    if (!HasHeaderKeys(json)) {
        LOGE("SetResponseBaseInfo error, json is ", json);
        return false;
    }
    // Sequence numbers are read as in a request: a client's fraction or out-of-range
    // number never reaches an undefined conversion.
    response.seq = RequestReaders::ReadUInt32(json.at("seq"));
    // An unknown type name leaves response.type at its prior value instead of failing.
    if (std::optional<Protocol::MessageType> type =
            Protocol::MessageTypeNames.ValueOf(json.at("type").get<std::string>())) {
        response.type = *type;
    }
    response.command = json.at("command").get<std::string>();
    response.request_seq = RequestReaders::ReadUInt32(json.at("request_seq"));
    // get<bool> throws on a non-boolean such as "success":1; fields set before the throw stay set
    // on the response, which the caller then discards.
    response.success = json.at("success").get<bool>();
    // "message" is optional, but when present it must be a string or get<> throws.
    if (json.contains("message")) {
        response.message = json.at("message").get<std::string>();
    }
    return true;
}

std::unique_ptr<Response> ResponseManager::ToRunInTerminalResponse(const nlohmann::json& json)
{
    auto response = std::make_unique<Protocol::RunInTerminalResponse>();
    if (!ReadRunInTerminalResponse(*response, json)) {
        LOGE("to RunInTerminalResponse failed in json, json is:", json);
        return nullptr;
    }
    return response;
}

nlohmann::json ResponseManager::BreakpointToJson(const std::vector<Protocol::Breakpoint>& breakpoints)
{
    return Protocol::ListToJson(breakpoints, Protocol::BreakpointToJson);
}

}  // namespace Dap

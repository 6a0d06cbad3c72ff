// The launch and attach requests and the configuration records they carry. Every key
// of "arguments" is optional: absent or null leaves its member unset.
#include "protocol/ArgumentShapes.h"
#include "protocol/RequestReaders.h"

namespace Dap {

using namespace Protocol;
using namespace RequestReaders;
using nlohmann::json;

namespace {

// A list that is not an array is ignored without a log.
void ReadTextList(const json& in, const char* key, std::optional<std::vector<std::string>>& out)
{
    if (IsPresent(in, key) && in.at(key).is_array()) {
        out = RequestManager::ParseStringArray(in.at(key));
    }
}

void ReadSetupCommands(const json& in, std::optional<std::vector<SetupCommand>>& out)
{
    if (IsPresent(in, "setupCommands") && in.at("setupCommands").is_array()) {
        out = RequestManager::ParseSetupCommands(in.at("setupCommands"));
    }
}

// What each key of a launch takes: a key of another shape is named to the client,
// which would otherwise launch without it or get no answer at all.
const std::initializer_list<KeyShape> LAUNCH_SHAPES = {{"noDebug", Shape::BOOLEAN}, {"name", Shape::TEXT},
    {"type", Shape::TEXT}, {"request", Shape::TEXT}, {"program", Shape::TEXT}, {"stopAtEntry", Shape::BOOLEAN},
    {"cwd", Shape::TEXT}, {"externalConsole", Shape::BOOLEAN}, {"MIMode", Shape::TEXT},
    {"miDebuggerPath", Shape::TEXT}, {"__configurationTarget", Shape::NUMBER}, {"__sessionId", Shape::TEXT},
    {"launcherPath", Shape::TEXT}, {"remotePlatform", Shape::TEXT}, {"remoteAddress", Shape::TEXT},
    {"remoteFilePath", Shape::TEXT}, {"remote", Shape::BOOLEAN}, {"showVisualSTL", Shape::BOOLEAN},
    {"args", Shape::TEXTS}, {"environment", Shape::ENVIRONMENT}, {"setupCommands", Shape::SETUP_COMMANDS},
    {"scriptCommands", Shape::TEXTS}, {"pipeTransport", Shape::PIPE_TRANSPORT},
    {"sourceFileMap", Shape::SOURCE_FILE_MAP}};

// Kept as the client sent it, as an nlohmann::json inside the std::any.
void ReadAnyValue(const json& in, const char* key, std::optional<std::any>& out)
{
    if (IsPresent(in, key)) {
        out = std::any(in.at(key));
    }
}

// The transport is kept even when it lacks required keys, with what could be read.
void ReadPipeTransport(const json& in, const char* function, std::optional<PipeTransport>& out)
{
    if (!IsPresent(in, "pipeTransport")) {
        return;
    }
    PipeTransport transport;
    if (!RequestManager::SetRequestTransport(in.at("pipeTransport"), transport)) {
        LogError(function, __LINE__, "SetRequestTransport error in ", function,
            ", json[\"arguments\"][\"pipeTransport\"] is:", in.at("pipeTransport"));
    }
    out = std::move(transport);
}

// Only the first member, in key order, of the object is kept. An empty object, like a
// value that is not an object, is logged and leaves the member unset.
void ReadSourceFileMap(const json& in, const char* function, std::optional<SourceFileMap>& out)
{
    if (!IsPresent(in, "sourceFileMap")) {
        return;
    }
    const json& map = in.at("sourceFileMap");
    if (!map.is_object() || map.empty()) {
        LogError(function, __LINE__, "sourceFileMap error in ", function,
            ", json[\"arguments\"][\"sourceFileMap\"] is:", map);
        return;
    }
    auto first = map.begin();
    out = SourceFileMap(first.key(), Read<std::string>(first.value()));
}

}  // namespace

std::unique_ptr<Request> RequestManager::ToLaunchRequest(const json& message)
{
    return Convert<LaunchRequest>(message, "ToLaunchRequest", "SetRequestBaseInfo error in ToLaunchRequest, json is:",
        Required{"not found arguments in json, json is:"}, [](LaunchRequest& request, const json& message) {
            SetLaunchArguments(message, request.arguments);
        });
}

// A "processId" that is not a text is taken as its JSON text: a number as its digits
// (1234, -5, 42.0), anything else (true, an object, a list) as a text that names no
// process, which the attach refuses as it refuses any such text.
std::unique_ptr<Request> RequestManager::ToAttachRequest(const json& message)
{
    return Convert<AttachRequest>(message, "ToAttachRequest", "SetRequestBaseInfo error in ToAttachRequest, json is:",
        Required{"not found arguments in json, json is:"}, [](AttachRequest& request, const json& message) {
            const json& in = message.at("arguments");
            if (IsPresent(in, "processId") && !in.at("processId").is_string()) {
                json copy = message;
                copy["arguments"]["processId"] = in.at("processId").dump();
                SetAttachArguments(copy, request.arguments);
            } else {
                SetAttachArguments(message, request.arguments);
            }
        });
}

void RequestManager::SetLaunchArguments(const json& json, LaunchRequestArguments& arguments)
{
    static const char* const function = "SetLaunchArguments";
    nlohmann::json in = ArgumentsOf(json);
    arguments.wrongShapes = TakeWrongShapes(in, LAUNCH_SHAPES);
    ReadIfPresent(in, "noDebug", arguments.noDebug);
    ReadAnyValue(in, "__restart", arguments.restart_);
    ReadIfPresent(in, "name", arguments.name);
    ReadIfPresent(in, "type", arguments.type);
    ReadIfPresent(in, "request", arguments.request);
    ReadIfPresent(in, "program", arguments.program);
    ReadIfPresent(in, "stopAtEntry", arguments.stopAtEntry);
    ReadIfPresent(in, "cwd", arguments.cwd);
    ReadIfPresent(in, "externalConsole", arguments.externalConsole);
    ReadIfPresent(in, "MIMode", arguments.MIMode);
    ReadIfPresent(in, "miDebuggerPath", arguments.miDebuggerPath);
    ReadIfPresent(in, "__configurationTarget", arguments.configurationTarget_);
    ReadIfPresent(in, "__sessionId", arguments.sessionId_);
    ReadIfPresent(in, "launcherPath", arguments.launcherPath);
    ReadIfPresent(in, "remotePlatform", arguments.remotePlatform);
    ReadIfPresent(in, "remoteAddress", arguments.remoteAddress);
    ReadIfPresent(in, "remoteFilePath", arguments.remoteFilePath);
    ReadIfPresent(in, "remote", arguments.remote);
    ReadIfPresent(in, "showVisualSTL", arguments.showVisualSTL);
    ReadTextList(in, "args", arguments.args);
    ReadTextList(in, "environment", arguments.environment);
    ReadSetupCommands(in, arguments.setupCommands);
    ReadTextList(in, "scriptCommands", arguments.scriptCommands);
    ReadPipeTransport(in, function, arguments.pipeTransport);
    ReadSourceFileMap(in, function, arguments.sourceFileMap);
}

void RequestManager::SetAttachArguments(const json& json, AttachRequestArguments& arguments)
{
    static const char* const function = "SetAttachArguments";
    const nlohmann::json& in = ArgumentsOf(json);
    ReadIfPresent(in, "name", arguments.name);
    ReadIfPresent(in, "type", arguments.type);
    ReadIfPresent(in, "request", arguments.request);
    ReadIfPresent(in, "program", arguments.program);
    ReadIfPresent(in, "processId", arguments.processId);
    ReadIfPresent(in, "MIMode", arguments.MIMode);
    ReadIfPresent(in, "miDebuggerPath", arguments.miDebuggerPath);
    ReadSetupCommands(in, arguments.setupCommands);
    ReadTextList(in, "scriptCommands", arguments.scriptCommands);
    ReadIfPresent(in, "__configurationTarget", arguments.configurationTarget_);
    ReadIfPresent(in, "__sessionId", arguments.sessionId_);
    ReadIfPresent(in, "cwd", arguments.cwd);
    ReadAnyValue(in, "__restart", arguments.restart_);
    ReadIfPresent(in, "remotePlatform", arguments.remotePlatform);
    ReadIfPresent(in, "remoteAddress", arguments.remoteAddress);
    ReadIfPresent(in, "remote", arguments.remote);
    ReadIfPresent(in, "isContainer", arguments.isContainer);
    ReadNameIfPresent(in, "attachStep", AttachStepNames, arguments.attachStep);
    ReadIfPresent(in, "showStaticGlobalVars", arguments.showStaticGlobalVars);
    ReadIfPresent(in, "showVisualSTL", arguments.showVisualSTL);
    ReadTextList(in, "startupCommands", arguments.startupCommands);
    ReadTextList(in, "afterConnectCommands", arguments.afterConnectCommands);
    ReadTextList(in, "postAttachCommands", arguments.postAttachCommands);
    ReadPipeTransport(in, function, arguments.pipeTransport);
    ReadSourceFileMap(in, function, arguments.sourceFileMap);
}

// Each missing required key is logged and the reading goes on; an unknown transportType
// name leaves the type as it was.
bool RequestManager::SetRequestTransport(const json& pipeTransport, PipeTransport& transport)
{
    bool complete = true;
    auto require = [&](const char* key, const char* missingText, auto read) {
        if (IsPresent(pipeTransport, key)) {
            read(pipeTransport.at(key));
        } else {
            LogError("SetRequestTransport", __LINE__, missingText, pipeTransport);
            complete = false;
        }
    };
    require("host", "not find host in json, json is:", [&](const json& value) { transport.host = Read<std::string>(value); });
    require("transportType", "not find transportType in json, json is:", [&](const json& value) {
        if (auto type = ReadName(value, TransportTypeNames)) {
            transport.transportType = *type;
        }
    });
    require("user", "not find user in json, json is:", [&](const json& value) { transport.user = Read<std::string>(value); });
    require("transportToolPath", "not find transportToolPath in json, json is:",
        [&](const json& value) { transport.transportToolPath = Read<std::string>(value); });
    ReadIfPresent(pipeTransport, "password", transport.password);
    ReadIfPresent(pipeTransport, "keyFile", transport.keyFile);
    ReadIfPresent(pipeTransport, "pipeCwd", transport.pipeCwd);
    return complete;
}

// An element that is not an object gives an entry with the defaults (ignoreFailures true).
std::vector<SetupCommand> RequestManager::ParseSetupCommands(const json& array)
{
    return ReadEach<SetupCommand>(array, [](const json& element) {
        SetupCommand command;
        ReadIfPresent(element, "ignoreFailures", command.ignoreFailures);
        ReadIfPresent(element, "description", command.description);
        ReadIfPresent(element, "text", command.text);
        return command;
    });
}

std::vector<std::string> RequestManager::ParseStringArray(const json& array)
{
    return ReadEach<std::string>(array, Read<std::string>);
}

}  // namespace Dap

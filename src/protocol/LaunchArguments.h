#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/EnumNames.h"

// The launch and attach configurations and the reverse runInTerminal request.
// Members are named after their keys; the keys "__restart", "__configurationTarget"
// and "__sessionId" are reserved spellings in C++ and become restart_,
// configurationTarget_ and sessionId_. restart_ holds the client's nlohmann::json
// value, so the two configurations have no comparison.
namespace Dap::Protocol {

struct SetupCommand {
    bool ignoreFailures = true;
    std::string description;
    std::string text;

    bool operator==(const SetupCommand&) const = default;
};

// How to reach a remote device through a transport tool.
struct PipeTransport {
    std::string host;
    TransportType transportType = TransportType::NONE;
    std::string user;
    std::optional<std::string> password;
    std::optional<std::string> keyFile;
    std::optional<std::string> pipeCwd;
    std::optional<std::string> transportToolPath;

    bool operator==(const PipeTransport&) const = default;
};

// One source path prefix of the build machine and where it lies here. Both paths
// are stored with "/" separators and an upper-case drive letter (c:\src becomes C:/src).
struct SourceFileMap {
    SourceFileMap() = default;
    SourceFileMap(const std::string& fromPath, const std::string& toPath);

    std::string from;
    std::string to;

    bool operator==(const SourceFileMap&) const = default;
};

struct LaunchRequestArguments {
    std::optional<bool> noDebug;
    std::optional<std::any> restart_;
    std::optional<bool> stopAtEntry;
    std::optional<bool> externalConsole;
    std::optional<std::string> name;
    std::optional<std::string> type;
    std::optional<std::string> request;
    std::optional<std::string> program;
    std::optional<std::string> cwd;
    std::optional<std::string> MIMode;
    std::optional<std::string> miDebuggerPath;
    std::optional<std::vector<std::string>> args;
    std::optional<std::vector<std::string>> environment;
    std::optional<std::vector<SetupCommand>> setupCommands;
    std::optional<int32_t> configurationTarget_;
    std::optional<std::string> sessionId_;
    std::optional<std::string> launcherPath;
    std::optional<std::vector<std::string>> scriptCommands;
    std::optional<std::string> remotePlatform;
    std::optional<std::string> remoteAddress;
    std::optional<std::string> remoteFilePath;
    std::optional<bool> remote;
    std::optional<bool> showVisualSTL;
    std::optional<PipeTransport> pipeTransport;
    std::optional<SourceFileMap> sourceFileMap;
    // One text for each key that the configuration gives in a shape it does not take,
    // naming the key and its shape; such a key is not read, and the launch is refused.
    std::vector<std::string> wrongShapes;
};

struct AttachRequestArguments {
    std::optional<std::any> restart_;
    std::optional<std::string> name;
    std::optional<std::string> type;
    std::optional<std::string> request;
    std::optional<std::string> program;
    std::optional<std::string> processId;  // a numeric id arrives as its text
    std::optional<std::string> MIMode;
    std::optional<std::string> miDebuggerPath;
    std::optional<std::vector<SetupCommand>> setupCommands;
    std::optional<std::vector<std::string>> scriptCommands;
    std::optional<int32_t> configurationTarget_;
    std::optional<std::string> sessionId_;
    std::optional<std::string> cwd;
    std::optional<std::string> remotePlatform;
    std::optional<std::string> remoteAddress;
    std::optional<bool> remote;
    std::optional<bool> isContainer;
    std::optional<std::vector<std::string>> startupCommands;
    std::optional<std::vector<std::string>> afterConnectCommands;
    std::optional<std::vector<std::string>> postAttachCommands;
    std::optional<AttachStep> attachStep;
    std::optional<bool> showStaticGlobalVars;
    std::optional<bool> showVisualSTL;
    std::optional<PipeTransport> pipeTransport;
    std::optional<SourceFileMap> sourceFileMap;
};

// What the client is asked to start in its terminal.
struct RunInTerminalRequestArguments {
    std::string cwd;
    std::vector<std::string> args;
    std::optional<RunInTerminalKind> kind;
    std::optional<std::string> title;
    std::optional<std::vector<std::pair<std::string, std::string>>> env;  // name, value

    bool operator==(const RunInTerminalRequestArguments&) const = default;
};

}  // namespace Dap::Protocol

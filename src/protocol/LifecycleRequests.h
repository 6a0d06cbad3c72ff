#pragma once

#include <optional>
#include <string>

#include "protocol/LaunchArguments.h"
#include "protocol/LifecycleArguments.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/ProtocolMessage.h"

namespace Dap::Protocol {

struct InitializeRequest : NamedRequest<COMMAND_INITIALIZE> {
    InitializeRequestArguments arguments;
};

struct ConfigurationDoneRequest : NamedRequest<COMMAND_CONFIGURATION_DONE> {
    std::optional<ConfigurationDoneArguments> arguments;
};

struct RestartRequest : NamedRequest<COMMAND_RESTART> {
    std::optional<RestartArguments> arguments;
};

struct DisconnectRequest : NamedRequest<COMMAND_DISCONNECT> {
    std::optional<DisconnectArguments> arguments;
};

struct TerminateRequest : NamedRequest<COMMAND_TERMINATE> {
    std::optional<TerminateArguments> arguments;
};

struct LaunchRequest : NamedRequest<COMMAND_LAUNCH> {
    LaunchRequestArguments arguments;
};

struct AttachRequest : NamedRequest<COMMAND_ATTACH> {
    AttachRequestArguments arguments;
};

struct SourceRequest : NamedRequest<COMMAND_SOURCE> {
    SourceArguments arguments;
};

// A request of a command that the adapter has no converter for: only its command and
// seq are read, so that it can be refused by name.
struct UnknownRequest : Request {
    explicit UnknownRequest(std::string name) : Request(std::move(name)) {}
};

// A request of a served command whose arguments could not be read: its command and seq
// are kept with the text it is refused with, as the client waits for its answer.
struct InvalidRequest : Request {
    InvalidRequest(std::string name, std::string reason) : Request(std::move(name)), refusal(std::move(reason)) {}
    std::string refusal;
};

// Sent by the adapter to the client, which answers with a RunInTerminalResponse.
struct RunInTerminalRequest : NamedRequest<COMMAND_RUN_IN_TERMINAL> {
    RunInTerminalRequestArguments arguments;
};

}  // namespace Dap::Protocol

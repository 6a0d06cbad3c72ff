#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/CapabilitiesRecords.h"
#include "protocol/ErrorMessage.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/ProtocolMessage.h"

namespace Dap::Protocol {

// The one response class without a command of its own: it refuses any request, also
// one of a command that has no response class.
struct ErrorResponse : Response {
    explicit ErrorResponse(std::string command = "") : Response(std::move(command)) {}

    std::optional<Message> error;
};

struct InitializeResponse : NamedResponse<COMMAND_INITIALIZE> {
    std::optional<Capabilities> capabilities;
};

struct ConfigurationDoneResponse : NamedResponse<COMMAND_CONFIGURATION_DONE> {};
struct LaunchResponse : NamedResponse<COMMAND_LAUNCH> {};
struct AttachResponse : NamedResponse<COMMAND_ATTACH> {};
struct DisconnectResponse : NamedResponse<COMMAND_DISCONNECT> {};

// The client's answer to a RunInTerminalRequest: what it started in its terminal.
struct RunInTerminalResponse : NamedResponse<COMMAND_RUN_IN_TERMINAL> {
    std::optional<int64_t> processId;
    std::optional<int64_t> shellProcessId;
};

}  // namespace Dap::Protocol

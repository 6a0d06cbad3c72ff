#pragma once

#include <string>

#include "debugger/DebuggerSettings.h"
#include "protocol/EnumNames.h"
#include "protocol/LaunchArguments.h"

namespace Dap {

// What launch and attach parameters take from a "pipeTransport" object. The
// password and key file are kept for the transport but never logged.
template <typename Parameters>
void CopyPipeTransport(const Protocol::PipeTransport& transport, Parameters& out)
{
    out.remoteKind = DebuggerSettings::PIPE_TRANSPORT_REMOTE;
    out.transportType = static_cast<int32_t>(transport.transportType);
    out.remoteAddress = transport.host;
    out.remoteUser = transport.user;
    out.transportToolPath = transport.transportToolPath.value_or("");
    out.password = transport.password.value_or("");
    out.keyFile = transport.keyFile.value_or("");
}

// The lines of the parameter log text that say how the debuggee is reached.
template <typename Parameters>
std::string RemoteParametersText(const Parameters& in)
{
    std::string text;
    if (in.remoteKind == DebuggerSettings::DEBUGGER_SERVER_REMOTE) {
        text += "\n remote: DEBUGGER_SERVER_REMOTE";
        text += "\n remotePlatform: " + in.remotePlatform;
        text += "\n remoteAddress: " + in.remoteAddress;
    } else if (in.remoteKind == DebuggerSettings::PIPE_TRANSPORT_REMOTE) {
        auto name = Protocol::TransportTypeNames.NameOf(static_cast<Protocol::TransportType>(in.transportType));
        text += "\n remote: PIPE_TRANSPORT_REMOTE";
        text += "\n transportType: " + name.value_or("");
        text += "\n remoteAddress: " + in.remoteAddress;
        text += "\n remoteUser: " + in.remoteUser;
        text += "\n transportToolPath: " + in.transportToolPath;
    } else {
        text += "\n remote: NO_REMOTE";
    }
    return text;
}

}  // namespace Dap

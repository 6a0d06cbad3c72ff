#include "debugger/LaunchHelper.h"

#include "common/Log.h"

namespace Dap {

void LaunchHelper::ResetParameters()
{
    miDebuggerPath.clear();
    program.clear();
    scriptCommands.clear();
    remoteKind = DebuggerSettings::NO_REMOTE;
    remotePlatform.clear();
    remoteAddress.clear();
    remoteFilePath.clear();
    remoteUser.clear();
    password.clear();
    keyFile.clear();
    transportToolPath.clear();
}

void LaunchHelper::ParseParameters(const Protocol::LaunchRequest& request)
{
    ResetParameters();
    const Protocol::LaunchRequestArguments& args = request.arguments;
    miDebuggerPath = args.miDebuggerPath.value_or("");
    program = args.program.value_or("");
    scriptCommands = args.scriptCommands.value_or(std::vector<std::string>{});
    if (args.pipeTransport) {
        const Protocol::PipeTransport& transport = *args.pipeTransport;
        remoteKind = DebuggerSettings::PIPE_TRANSPORT_REMOTE;
        transportType = static_cast<int32_t>(transport.transportType);
        remoteAddress = transport.host;
        remoteUser = transport.user;
        transportToolPath = transport.transportToolPath.value_or("");
        password = transport.password.value_or("");
        keyFile = transport.keyFile.value_or("");
    } else if (args.remote.value_or(false)) {
        remoteKind = DebuggerSettings::DEBUGGER_SERVER_REMOTE;
        remotePlatform = args.remotePlatform.value_or("");
        remoteAddress = args.remoteAddress.value_or("");
        remoteFilePath = args.remoteFilePath.value_or("");
    }
    LOGI(ParametersToString());
}

std::string LaunchHelper::ParametersToString() const
{
    std::string text = "Launch params:";
    if (!miDebuggerPath.empty()) {
        text += "\n miDebuggerPath: " + miDebuggerPath;
    }
    if (!program.empty()) {
        text += "\n program: " + program;
    }
    if (remoteKind == DebuggerSettings::DEBUGGER_SERVER_REMOTE) {
        text += "\n remote: DEBUGGER_SERVER_REMOTE";
        text += "\n remotePlatform: " + remotePlatform;
        text += "\n remoteAddress: " + remoteAddress;
    } else if (remoteKind == DebuggerSettings::PIPE_TRANSPORT_REMOTE) {
        auto name = Protocol::TransportTypeNames.NameOf(static_cast<Protocol::TransportType>(transportType));
        text += "\n remote: PIPE_TRANSPORT_REMOTE";
        text += "\n transportType: " + name.value_or("");
        text += "\n remoteAddress: " + remoteAddress;
        text += "\n remoteUser: " + remoteUser;
        text += "\n transportToolPath: " + transportToolPath;
    } else {
        text += "\n remote: NO_REMOTE";
    }
    return text;
}

}  // namespace Dap

/*
 * Turns a launch request's arguments into flat launch parameters and logs them. ParseParameters
 * clears the fields, fills the local ones, and then fills the remote ones for a pipe transport or
 * an LLDB remote server. In the log text, RemoteParametersText adds the lines that say how the
 * debuggee is reached.
 */
#include "debugger/LaunchHelper.h"

#include "common/Log.h"
#include "debugger/RemoteParameters.h"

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
    // Cleared first, so an earlier request's paths, address and credentials do not carry over into
    // this one.
    ResetParameters();
    const Protocol::LaunchRequestArguments& args = request.arguments;
    miDebuggerPath = args.miDebuggerPath.value_or("");
    program = args.program.value_or("");
    scriptCommands = args.scriptCommands.value_or(std::vector<std::string>{});
    // A pipeTransport object wins over remote: true; with neither of them, remoteKind stays
    // NO_REMOTE.
    if (args.pipeTransport) {
        CopyPipeTransport(*args.pipeTransport, *this);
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
    // An empty field leaves out its line, so a request without a program logs only the header and
    // the remote lines.
    if (!miDebuggerPath.empty()) {
        text += "\n miDebuggerPath: " + miDebuggerPath;
    }
    if (!program.empty()) {
        text += "\n program: " + program;
    }
    text += RemoteParametersText(*this);
    return text;
}

}  // namespace Dap

/*
 * Collects an attach request's arguments into the helper's fields. ParseParameters first clears
 * the fields ResetParameters lists, then copies the local arguments. Next it takes either the pipe
 * transport settings or, when "remote" is true, the remote settings, and logs the result through
 * ParametersToString.
 */
#include "debugger/AttachHelper.h"

#include "common/CommonUtils.h"
#include "common/Log.h"
#include "debugger/RemoteParameters.h"

namespace Dap {

void AttachHelper::ResetParameters()
{
    targetPid = -1;
    // With no "attachStep" argument, every attach step runs.
    attachStep = static_cast<int32_t>(Protocol::AttachStep::ALL_STEPS);
    remoteKind = DebuggerSettings::NO_REMOTE;
    miDebuggerPath.clear();
    program.clear();
    remotePlatform.clear();
    remoteAddress.clear();
    remoteUser.clear();
    password.clear();
    keyFile.clear();
    transportToolPath.clear();
    setupCommands.clear();
    scriptCommands.clear();
    startupCommands.clear();
    afterConnectCommands.clear();
    postAttachCommands.clear();
}

// A "processId" that is not a decimal int32 text leaves targetPid at -1.
void AttachHelper::ParseParameters(const Protocol::AttachRequest& request)
{
    ResetParameters();
    const Protocol::AttachRequestArguments& args = request.arguments;
    miDebuggerPath = args.miDebuggerPath.value_or("");
    program = args.program.value_or("");
    if (args.processId) {
        CommonUtils::StrToInt(*args.processId, targetPid);
    }
    // Each setup command is copied as its text together with its ignoreFailures flag; an absent
    // list adds nothing.
    for (const Protocol::SetupCommand& command : args.setupCommands.value_or(std::vector<Protocol::SetupCommand>{})) {
        setupCommands.push_back({command.text, command.ignoreFailures});
    }
    scriptCommands = args.scriptCommands.value_or(std::vector<std::string>{});
    // A pipe transport takes precedence: when both it and "remote" are given, the remote arguments
    // are not read.
    if (args.pipeTransport) {
        CopyPipeTransport(*args.pipeTransport, *this);
    } else if (args.remote.value_or(false)) {
        remoteKind = DebuggerSettings::DEBUGGER_SERVER_REMOTE;
        CopyRemoteParameters(request);
    }
    LOGI(ParametersToString());
}

void AttachHelper::CopyRemoteParameters(const Protocol::AttachRequest& request)
{
    const Protocol::AttachRequestArguments& args = request.arguments;
    // Each absent argument keeps the field's current value. For the texts and lists that is the
    // cleared one; isContainer is not reset, so it keeps whatever it held before.
    remotePlatform = args.remotePlatform.value_or(remotePlatform);
    remoteAddress = args.remoteAddress.value_or(remoteAddress);
    if (args.attachStep) {
        attachStep = static_cast<int32_t>(*args.attachStep);
    }
    startupCommands = args.startupCommands.value_or(startupCommands);
    afterConnectCommands = args.afterConnectCommands.value_or(afterConnectCommands);
    postAttachCommands = args.postAttachCommands.value_or(postAttachCommands);
    isContainer = args.isContainer.value_or(isContainer);
}

std::string AttachHelper::ParametersToString() const
{
    std::string text = "Attach params:";
    // targetPid is always printed, as -1 when none was parsed; the other local fields are printed
    // only when non-empty.
    text += "\n targetPid: " + std::to_string(targetPid);
    if (!miDebuggerPath.empty()) {
        text += "\n miDebuggerPath: " + miDebuggerPath;
    }
    if (!program.empty()) {
        text += "\n program: " + program;
    }
    text += RemoteParametersText(*this);
    // isContainer is reported only for the debugger-server remote kind.
    if (remoteKind == DebuggerSettings::DEBUGGER_SERVER_REMOTE && isContainer) {
        text += "\n isContainer: true";
    }
    return text;
}

}  // namespace Dap

#include "debugger/lldbapi/handler/AttachApiHandler.h"

#include "common/CommonUtilsProcess.h"
#include "debugger/lldbapi/handler/RemotePlatform.h"
#include "protocol/LifecycleResponses.h"

namespace Dap {

LLDBApiDebugger::ResponsePtr AttachApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* attach = TakeRequest<Protocol::AttachRequest>(std::move(taken));
    if (attach == nullptr) {
        return Fail<Protocol::AttachResponse>("ERROR: AttachRequest pointer conversion failed.");
    }
    RecordAttachSettings(*attach);
    std::string error;
    if (!RunSetupCommands(error)) {
        return Fail<Protocol::AttachResponse>(error);
    }
    return remoteKind == DebuggerSettings::NO_REMOTE ? AttachToLocalProcess() : AttachToRemoteProcess();
}

// Written before any LLDB work, so they stay even when the attach fails. The
// disconnect log line names the platform, which is what remoteAddress holds here.
void AttachApiHandler::RecordAttachSettings(const Protocol::AttachRequest& attach)
{
    const Protocol::AttachRequestArguments& args = attach.arguments;
    DebuggerSettings settings = debugger->GetSettings();
    settings.requestKind = DebuggerSettings::REQUEST_ATTACH;
    ParseParameters(attach);
    settings.remoteKind = remoteKind;
    settings.remoteAddress = remotePlatform;
    settings.showStaticGlobalVars = args.showStaticGlobalVars.value_or(settings.showStaticGlobalVars);
    if (args.showVisualSTL) {
        settings.noVisualSTL = !*args.showVisualSTL;
    }
    debugger->SetSettings(settings);
}

// A command that fails stops the attach unless it may fail; the later ones are not run then.
bool AttachApiHandler::RunSetupCommands(std::string& error)
{
    for (const SetupCommand& command : setupCommands) {
        std::string output;
        bool succeeded = false;
        bool ran = debugger->ExecCommand(command.text, output, succeeded);
        if ((!ran || !succeeded) && !command.ignoreFailures) {
            error = "Failed to execute command: " + command.text + "; result is " + output;
            return false;
        }
    }
    return true;
}

// The client's own command lists; what they report does not decide the attach.
void AttachApiHandler::RunCommands(const std::vector<std::string>& commands)
{
    for (const std::string& command : commands) {
        debugger->ExecCommand(command);
    }
}

LLDBApiDebugger::ResponsePtr AttachApiHandler::AttachToLocalProcess()
{
    if (targetPid == -1) {
        return Fail<Protocol::AttachResponse>("ERROR: Target Pid is invalid!");
    }
    // LLDB would stop this very process, and nobody would be left to resume it.
    if (targetPid == CommonUtils::GetCurrentPid()) {
        return Fail<Protocol::AttachResponse>(
            "Attach failed: process " + std::to_string(targetPid) + " is this debug adapter itself.");
    }
    std::string error;
    if (!AttachProcess(error)) {
        return Fail<Protocol::AttachResponse>(error);
    }
    return Attached();
}

// The target is created empty: LLDB takes the executable from the process it attaches to.
bool AttachApiHandler::AttachProcess(std::string& error)
{
    lldb::SBTarget target = debugger->sbDebugger.CreateTarget(nullptr);
    if (!target.IsValid()) {
        error = "AttachRequest failed to create target.";
        return false;
    }
    debugger->sbTarget = target;
    debugger->disassemblyManager = DisassemblyManager(target);
    lldb::SBListener listener = debugger->sbListener;
    lldb::SBError attached;
    if (targetPid == -1) {
        target.AttachToProcessWithName(listener, program.c_str(), false, attached);
    } else {
        target.AttachToProcessWithID(listener, static_cast<lldb::pid_t>(static_cast<int64_t>(targetPid)), attached);
    }
    if (attached.Fail()) {
        error = "Attach failed: " + ErrorText(attached);
        return false;
    }
    LOGI("Attached to process successfully!");
    return true;
}

LLDBApiDebugger::ResponsePtr AttachApiHandler::Attached()
{
    SendInitializedEvent();
    return Succeed(std::make_unique<Protocol::AttachResponse>());
}

}  // namespace Dap

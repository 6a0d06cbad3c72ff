#include "debugger/lldbapi/handler/LaunchApiHandler.h"

#include <climits>
#include <thread>
#include <vector>

#include "common/CommonUtils.h"
#include "platform/AlternateSignalStack.h"
#include "platform/LaunchPaths.h"
#include "protocol/Events.h"
#include "protocol/LifecycleResponses.h"

namespace Dap {
namespace {

// Texts as the NULL-terminated array that LLDB's launch information takes.
std::vector<const char*> ToArgv(const std::vector<std::string>& texts)
{
    std::vector<const char*> argv;
    for (const std::string& text : texts) {
        argv.push_back(text.c_str());
    }
    argv.push_back(nullptr);
    return argv;
}

// The texts of the keys of the wrong shape, in one line.
std::string WrongShapesText(const std::vector<std::string>& wrong)
{
    std::string text;
    for (const std::string& key : wrong) {
        text += (text.empty() ? "" : "; ") + key;
    }
    return text;
}

std::string PathOf(const lldb::SBFileSpec& file, const std::string& otherwise)
{
    char path[PATH_MAX] = {};
    return file.IsValid() && file.GetPath(path, sizeof(path)) > 0 ? path : otherwise;
}

}  // namespace

LLDBApiDebugger::ResponsePtr LaunchApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* launch = TakeRequest<Protocol::LaunchRequest>(std::move(taken));
    if (launch == nullptr) {
        LOGE("ERROR: LaunchRequest pointer conversion failed.");
        return Fail<Protocol::LaunchResponse>("ERROR: LaunchRequest pointer conversion failed.");
    }
    if (const std::vector<std::string>& wrong = launch->arguments.wrongShapes; !wrong.empty()) {
        return Fail<Protocol::LaunchResponse>("Wrong launch configuration: " + WrongShapesText(wrong) + ".");
    }
    ParseParameters(*launch);
    const bool local = remoteKind != DebuggerSettings::DEBUGGER_SERVER_REMOTE;
    const std::optional<std::string>& cwd = launch->arguments.cwd;
    if (const auto refusal = CannotLaunch(local && cwd ? WorkingDirectoryRefusal(*cwd) : std::nullopt)) {
        return Fail<Protocol::LaunchResponse>(*refusal);
    }
    if (remoteKind == DebuggerSettings::DEBUGGER_SERVER_REMOTE) {
        std::string error;
        ConnectToRemotePlatform(error);
        if (!error.empty()) {
            LOGE(error);
            return Fail<Protocol::LaunchResponse>(error);
        }
        targetFileName = remoteFilePath.c_str();
        targetPlatformName = remotePlatform.c_str();
    } else {
        targetFileName = program.c_str();
    }
    std::string error;
    lldb::SBTarget target = CreateTarget(local, error);
    if (!target.IsValid()) {
        return Fail<Protocol::LaunchResponse>(error);
    }
    debugger->sbTarget = target;
    debugger->disassemblyManager = DisassemblyManager(target);
    SetLaunchInfo(*launch);
    DebuggerSettings settings = debugger->GetSettings();
    if (!settings.supportsRunInTerminalRequest || settings.externalConsole) {
        SendInitializedEvent();
        return Succeed(std::make_unique<Protocol::LaunchResponse>());
    }
    SendRunInTerminalRequest();
    auto deferred = std::make_unique<Debugger::DeferredAnswer>(*debugger);
    StartThread([self = shared_from_this(), deferred = std::move(deferred)]() mutable {
        self->WaitRunInTerminalResponse();
        deferred.reset();  // before the handler, whose debugger it refers to
    }).detach();
    return nullptr;
}

// A program started on this machine must start from its file: one that is known
// not to (missing, no regular file, not executable) refuses the launch at once,
// rather than its start at "configurationDone". The file is the one LLDB takes:
// relative to the adapter's working directory, or found on the search path.
lldb::SBTarget LaunchApiHandler::CreateTarget(bool local, std::string& error)
{
    targetError = lldb::SBError();
    lldb::SBDebugger sbDebugger = debugger->sbDebugger;
    lldb::SBTarget target =
        sbDebugger.CreateTarget(targetFileName, targetTriple, targetPlatformName, addDependentModules, targetError);
    // Without a file LLDB makes an empty target, which could never be launched.
    if (!target.IsValid() || std::string(targetFileName).empty()) {
        if (targetError.GetCString() != nullptr) {
            LOGE("LaunchRequest failed to create target: ", targetError.GetCString());
        }
        const bool named = local && !program.empty();
        const lldb::SBFileSpec given(targetFileName, true);
        error = CannotLaunch(named ? ProgramRefusal(PathOf(given, program)) : std::nullopt)
                    .value_or("LaunchRequest failed to create target.");
        return lldb::SBTarget();
    }
    const std::string executable = PathOf(target.GetExecutable(), program);
    if (const auto refusal = CannotLaunch(local ? ProgramRefusal(executable) : std::nullopt)) {
        sbDebugger.DeleteTarget(target);
        error = *refusal;
        return lldb::SBTarget();
    }
    return target;
}

std::optional<std::string> LaunchApiHandler::CannotLaunch(const std::optional<std::string>& reason) const
{
    return reason ? std::optional<std::string>("Cannot launch \"" + program + "\": " + *reason + ".") : std::nullopt;
}

// Arguments, working directory and environment of the request go into the
// target's launch information; the settings keep what later requests need.
void LaunchApiHandler::SetLaunchInfo(const Protocol::LaunchRequest& launch)
{
    const Protocol::LaunchRequestArguments& args = launch.arguments;
    lldb::SBLaunchInfo info = debugger->sbTarget.GetLaunchInfo();
    info.SetArguments(ToArgv({}).data(), false);
    for (const std::string& argument : args.args.value_or(std::vector<std::string>{})) {
        info.SetArguments(ToArgv({argument}).data(), true);
    }
    if (args.environment) {
        info.SetEnvironmentEntries(ToArgv(*args.environment).data(), true);
    }
    if (args.cwd) {
        info.SetWorkingDirectory(args.cwd->c_str());
    }
    DebuggerSettings settings = debugger->GetSettings();
    settings.showStaticGlobalVars = true;
    if (args.remote.value_or(false)) {
        settings.remoteKind = DebuggerSettings::DEBUGGER_SERVER_REMOTE;
    }
    settings.program = settings.remoteKind == DebuggerSettings::DEBUGGER_SERVER_REMOTE
        ? args.remoteFilePath.value_or("")
        : args.program.value_or("");
    settings.cwd = args.cwd.value_or(settings.cwd);
    settings.configurationType = args.type.value_or(settings.configurationType);
    settings.externalConsole = args.externalConsole.value_or(settings.externalConsole);
    if (args.showVisualSTL) {
        settings.noVisualSTL = !*args.showVisualSTL;
    }
    if (args.stopAtEntry.value_or(false)) {
        settings.stopAtEntry = true;
        info.SetLaunchFlags(info.GetLaunchFlags() | lldb::eLaunchFlagStopAtEntry);
    }
    debugger->SetSettings(settings);
    debugger->sbTarget.SetLaunchInfo(info);
}

void LaunchApiHandler::SendRunInTerminalRequest()
{
    DebuggerSettings settings = debugger->GetSettings();
    Protocol::RunInTerminalRequest runInTerminal;
    runInTerminal.seq = debugger->NextSeq();
    runInTerminalSeq = static_cast<int32_t>(runInTerminal.seq);
    runInTerminal.arguments.kind = Protocol::RunInTerminalKind::INTEGRATED;
    runInTerminal.arguments.title = settings.configurationType + ": " + CommonUtils::GetFileName(settings.program);
    runInTerminal.arguments.cwd = settings.cwd;
    runInTerminal.arguments.env = std::vector<std::pair<std::string, std::string>>{};
    debugger->SendRequest(runInTerminal);
}

// Polls the client's answer for about 3 s, then answers the launch request. A client
// that has ended its input can answer no more: the launch fails at once.
void LaunchApiHandler::WaitRunInTerminalResponse() const
{
    Protocol::RunInTerminalResponse answer;
    bool inputEnded = false;
    for (int pollsLeft = RUN_IN_TERMINAL_POLLS;; --pollsLeft) {
        // Read before the answer: an answer that came before the end of input is in by then.
        inputEnded = debugger->HasClientInputEnded();
        answer = debugger->GetRunInTerminalResponse();
        if (static_cast<int32_t>(answer.request_seq) == runInTerminalSeq || inputEnded || pollsLeft == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(RUN_IN_TERMINAL_POLL_MS));
    }
    auto response = std::make_unique<Protocol::LaunchResponse>();
    ResponsePtr completed;
    if (static_cast<int32_t>(answer.request_seq) != runInTerminalSeq) {
        completed = debugger->CompleteFailureResponse(response, inputEnded ?
            "ERROR: runInTerminal response not received, the client has ended its input." :
            "ERROR: runInTerminal response not received !", RequestSeq());
    } else if (!answer.success) {
        completed = debugger->CompleteFailureResponse(response,
            answer.message ? "ERROR(runInTerminal): " + *answer.message : "ERROR: runInTerminal failed!",
            RequestSeq());
    } else {
        completed = debugger->CompleteSuccessResponse(response, RequestSeq());
    }
    debugger->SendResponse(*completed);
    if (completed->success) {
        SendInitializedEvent();
    }
}

}  // namespace Dap

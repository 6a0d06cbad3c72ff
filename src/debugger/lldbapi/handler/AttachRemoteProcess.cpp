// A remote attach: the client's command lists run around the platform's
// connect and the attach, in this order: startup commands, (platform select for
// a container), connect, after-connect commands, attach, post-attach commands.
#include <algorithm>
#include <cctype>

#include "debugger/lldbapi/handler/AttachApiHandler.h"
#include "debugger/lldbapi/handler/RemotePlatform.h"
#include "protocol/LifecycleResponses.h"

namespace Dap {
namespace {

// The name goes into an LLDB command line, where white space or a quote would
// change what the command does.
bool IsPlainPlatformName(const std::string& name)
{
    return std::none_of(name.begin(), name.end(),
        [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '`'; });
}

}  // namespace

LLDBApiDebugger::ResponsePtr AttachApiHandler::AttachToRemoteProcess()
{
    if (targetPid == -1 && program.empty()) {
        return Fail<Protocol::AttachResponse>("ERROR: Target pid and program is invalid!");
    }
    std::string error;
    if (!CheckRemoteTarget(remotePlatform, remoteAddress, error)) {
        return Fail<Protocol::AttachResponse>(error);
    }
    RunCommands(startupCommands);
    if (!SelectPlatform(error) || !ConnectRemotePlatform(debugger->sbDebugger, remoteAddress, CONNECT_TRIES, error)) {
        return Fail<Protocol::AttachResponse>(error);
    }
    RunCommands(afterConnectCommands);
    if (!AttachProcess(error)) {
        return Fail<Protocol::AttachResponse>(error);
    }
    RunCommands(postAttachCommands);
    return Attached();
}

bool AttachApiHandler::SelectPlatform(std::string& error)
{
    return isContainer ? SelectContainerPlatform(error)
                       : SelectRemotePlatform(debugger->sbDebugger, remotePlatform, error);
}

// A process inside a container is reached through the platform's "inner" form.
bool AttachApiHandler::SelectContainerPlatform(std::string& error)
{
    error = "Failed to select platform: " + remotePlatform;
    if (!IsPlainPlatformName(remotePlatform)) {
        LOGE("Refused a platform name with white space or quotes: ", remotePlatform);
        return false;
    }
    std::string output;
    bool succeeded = false;
    bool ran = debugger->ExecCommand("platform select " + remotePlatform + " inner", output, succeeded);
    if (!ran || !succeeded || !debugger->sbDebugger.GetSelectedPlatform().IsValid()) {
        return false;
    }
    error.clear();
    return true;
}

}  // namespace Dap

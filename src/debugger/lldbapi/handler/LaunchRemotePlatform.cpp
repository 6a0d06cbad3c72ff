// A remote launch: select and connect the LLDB platform named by the request,
// copy the debuggee there and run the request's script commands.
#include "debugger/lldbapi/handler/LaunchApiHandler.h"
#include "debugger/lldbapi/handler/RemotePlatform.h"

namespace Dap {
namespace {

constexpr int CONNECT_TRIES = 3;

}  // namespace

// The script commands run once the platform is connected, even when the copy failed.
void LaunchApiHandler::ConnectToRemotePlatform(std::string& error)
{
    lldb::SBDebugger& sbDebugger = debugger->sbDebugger;
    if (!CheckRemoteTarget(remotePlatform, remoteAddress, error) ||
        !SelectRemotePlatform(sbDebugger, remotePlatform, error) ||
        !ConnectRemotePlatform(sbDebugger, remoteAddress, CONNECT_TRIES, error)) {
        return;
    }
    lldb::SBFileSpec source(program.c_str());
    lldb::SBFileSpec destination(remoteFilePath.c_str());
    lldb::SBError pushed = sbDebugger.GetSelectedPlatform().Put(source, destination);
    if (pushed.Fail()) {
        error = "Failed to push debuggee binary to remote platform: " + remoteAddress + ErrorText(pushed);
    }
    for (const std::string& command : scriptCommands) {
        debugger->ExecCommand(command);
    }
}

}  // namespace Dap

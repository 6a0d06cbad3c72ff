// A remote launch: select and connect the LLDB platform named by the request,
// copy the debuggee there and run the request's script commands.
#include <thread>

#include "debugger/lldbapi/handler/LaunchApiHandler.h"

namespace Dap {
namespace {

constexpr int CONNECT_TRIES = 3;
constexpr auto CONNECT_PAUSE = std::chrono::milliseconds(100);

std::string TextOf(const lldb::SBError& error)
{
    const char* text = error.GetCString();
    return text != nullptr ? text : "";
}

}  // namespace

void LaunchApiHandler::ConnectToRemotePlatform(std::string& error)
{
    if (remotePlatform.empty() || remoteAddress.empty()) {
        error = "ERROR: Remote platform name or remote address is empty!";
        return;
    }
    lldb::SBPlatform platform(remotePlatform.c_str());
    if (!platform.IsValid()) {
        error = "Invalid remote platform: " + remotePlatform;
        return;
    }
    debugger->sbDebugger.SetSelectedPlatform(platform);
    lldb::SBPlatformConnectOptions options(remoteAddress.c_str());
    lldb::SBError connected;
    for (int attempt = 0; attempt < CONNECT_TRIES; ++attempt) {
        connected = platform.ConnectRemote(options);
        if (connected.Success()) {
            LOGI("Connected to remote address successfully!");
            break;
        }
        LOGI("Failed connect to ", remoteAddress, ", number of times = ", attempt);
        if (attempt + 1 < CONNECT_TRIES) {
            std::this_thread::sleep_for(CONNECT_PAUSE);
        }
    }
    if (connected.Fail()) {
        error = "Failed connect to " + remoteAddress + ": " + TextOf(connected);
        return;
    }
    lldb::SBFileSpec source(program.c_str());
    lldb::SBFileSpec destination(remoteFilePath.c_str());
    lldb::SBError pushed = platform.Put(source, destination);
    if (pushed.Fail()) {
        error = "Failed to push debuggee binary to remote platform: " + remoteAddress + TextOf(pushed);
    }
    for (const std::string& command : scriptCommands) {
        debugger->ExecCommand(command);
    }
}

}  // namespace Dap

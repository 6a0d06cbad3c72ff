/*
 * Checks, selects and connects the LLDB platform of a remote session, in that order, as the launch
 * does. Each step writes the client's error text into error and returns false on failure.
 * ErrorText gives LLDB's message for those texts.
 */
#include "debugger/lldbapi/handler/RemotePlatform.h"

#include <chrono>
#include <thread>

#include "common/Log.h"

namespace Dap {
namespace {

// Waited only between attempts, never after the last one.
constexpr auto CONNECT_PAUSE = std::chrono::milliseconds(100);

}  // namespace

bool CheckRemoteTarget(const std::string& platformName, const std::string& address, std::string& error)
{
    if (platformName.empty() || address.empty()) {
        error = "ERROR: Remote platform name or remote address is empty!";
        return false;
    }
    return true;
}

bool SelectRemotePlatform(lldb::SBDebugger& debugger, const std::string& platformName, std::string& error)
{
    lldb::SBPlatform platform(platformName.c_str());
    if (!platform.IsValid()) {
        error = "Invalid remote platform: " + platformName;
        return false;
    }
    debugger.SetSelectedPlatform(platform);
    return true;
}

bool ConnectRemotePlatform(lldb::SBDebugger& debugger, const std::string& address, int tries, std::string& error)
{
    lldb::SBPlatformConnectOptions options(address.c_str());
    lldb::SBError connected;
    for (int attempt = 0; attempt < tries; ++attempt) {
        // The selected platform is read again on every attempt, so SelectRemotePlatform must have
        // run before the first call.
        lldb::SBPlatform platform = debugger.GetSelectedPlatform();
        connected = platform.ConnectRemote(options);
        if (connected.Success()) {
            LOGI("Connected to remote address successfully!");
            return true;
        }
        // attempt counts from 0, so the first failure is logged as 0.
        LOGI("Failed connect to ", address, ", number of times = ", attempt);
        // With tries = 3, attempts 0, 1 and 2 run and the pause follows only 0 and 1, at most 200
        // ms in all. With tries of zero or less, no connect is tried and false is returned.
        if (attempt + 1 < tries) {
            std::this_thread::sleep_for(CONNECT_PAUSE);
        }
    }
    error = "Failed connect to " + address + ": " + ErrorText(connected);
    return false;
}

std::string ErrorText(const lldb::SBError& error)
{
    // GetCString can give null, and a std::string built from null is undefined, hence the check.
    const char* text = error.GetCString();
    return text != nullptr ? text : "";
}

}  // namespace Dap

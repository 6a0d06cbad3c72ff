#pragma once

#include <lldb/API/LLDB.h>

#include <string>

namespace Dap {

// Selecting and connecting the LLDB platform through which a remote launch or a
// remote attach reaches its debuggee. Each returns false with the client's
// error text when it fails.

// Both the platform name and its address are needed.
bool CheckRemoteTarget(const std::string& platformName, const std::string& address, std::string& error);

// The platform LLDB knows by that name becomes the debugger's selected one.
bool SelectRemotePlatform(lldb::SBDebugger& debugger, const std::string& platformName, std::string& error);

// Connects the debugger's selected platform to address ("connect://host:port"),
// trying up to `tries` times, 100 ms apart.
bool ConnectRemotePlatform(lldb::SBDebugger& debugger, const std::string& address, int tries, std::string& error);

// LLDB's text of an error, empty when it has none.
std::string ErrorText(const lldb::SBError& error);

}  // namespace Dap

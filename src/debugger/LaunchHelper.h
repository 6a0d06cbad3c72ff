#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/DebuggerSettings.h"
#include "protocol/LifecycleRequests.h"

namespace Dap {

// The launch parameters taken from a "launch" request. The debuggee is reached
// locally, through an LLDB remote platform server or through a transport tool
// ("pipeTransport"), the remote kinds of DebuggerSettings. The log text built from
// them never holds the transport's password, key file or the command lists.
class LaunchHelper {
public:
    void ResetParameters();
    void ParseParameters(const Protocol::LaunchRequest& request);
    std::string ParametersToString() const;

    std::string miDebuggerPath;
    std::string program;
    std::vector<std::string> scriptCommands;
    int32_t remoteKind = DebuggerSettings::NO_REMOTE;
    std::string remotePlatform;
    std::string remoteAddress;
    std::string remoteFilePath;
    int32_t transportType = static_cast<int32_t>(Protocol::TransportType::NONE);
    std::string remoteUser;
    std::string password;
    std::string keyFile;
    std::string transportToolPath;
};

}  // namespace Dap

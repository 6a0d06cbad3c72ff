#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/DebuggerSettings.h"
#include "protocol/LifecycleRequests.h"

namespace Dap {

// The attach parameters taken from an "attach" request: the process (by id, or
// by program name for a remote attach), the LLDB command lists run around the
// connect and the attach, and how the process is reached (the remote kinds of
// DebuggerSettings, decided as for a launch). The log text built from them never
// holds the transport's password or key file, nor the command lists.
class AttachHelper {
public:
    struct SetupCommand {
        std::string text;
        bool ignoreFailures = true;
    };

    void ResetParameters();
    void ParseParameters(const Protocol::AttachRequest& request);
    void CopyRemoteParameters(const Protocol::AttachRequest& request);
    std::string ParametersToString() const;

    int32_t targetPid = -1;
    std::string miDebuggerPath;
    std::string program;
    std::vector<SetupCommand> setupCommands;
    std::vector<std::string> scriptCommands;
    bool isContainer = false;
    int32_t attachStep = static_cast<int32_t>(Protocol::AttachStep::ALL_STEPS);
    std::vector<std::string> startupCommands;
    std::vector<std::string> afterConnectCommands;
    std::vector<std::string> postAttachCommands;
    int32_t remoteKind = DebuggerSettings::NO_REMOTE;
    std::string remotePlatform;
    std::string remoteAddress;
    int32_t transportType = static_cast<int32_t>(Protocol::TransportType::NONE);
    std::string remoteUser;
    std::string password;
    std::string keyFile;
    std::string transportToolPath;
};

}  // namespace Dap

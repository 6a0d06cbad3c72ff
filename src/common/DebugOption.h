#pragma once

#include <cstdint>
#include <string>

namespace Dap {

// The start-up record that main fills from the command line and hands to the
// session, the socket server and the debugger factory.
struct DebugOption {
    static constexpr int32_t CHANNEL_STD = 0;
    static constexpr int32_t CHANNEL_SOCKET = 1;
    static constexpr int32_t DEBUGGER_LLDB_API = 3;

    int32_t channelType = CHANNEL_STD;
    int32_t debuggerType = 0;
    int32_t multiSession = 0;
    std::string host;
    std::string logPath;
    int32_t port = 0;
};

}  // namespace Dap

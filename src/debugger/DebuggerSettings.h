#pragma once

#include <cstdint>
#include <string>

namespace Dap {

// The client, launch and attach settings of one debugger. Handlers copy the record
// out, change it and write it back, always on the message thread.
struct DebuggerSettings {
    static constexpr int32_t NO_REMOTE = 0;
    static constexpr int32_t DEBUGGER_SERVER_REMOTE = 1;
    static constexpr int32_t PIPE_TRANSPORT_REMOTE = 2;
    static constexpr int32_t REQUEST_ATTACH = 0;
    static constexpr int32_t REQUEST_LAUNCH = 1;
    static constexpr int32_t STEP_LINE = 0;
    static constexpr int32_t STEP_INSTRUCTION = 1;
    static constexpr int32_t STEP_BY_LINE_ENTRY = 2;

    int32_t remoteKind = NO_REMOTE;
    bool linesStartAt1 = true;
    bool columnsStartAt1 = false;
    bool stopAtEntry = false;
    bool externalConsole = true;
    bool supportsRunInTerminalRequest = false;
    bool showStaticGlobalVars = false;
    bool disassemblySource = false;
    bool hideLaterLocals = true;
    bool noVisualSTL = false;
    int32_t requestKind = REQUEST_LAUNCH;
    std::string configurationType;
    std::string program;
    std::string cwd;
    std::string remoteAddress;
    int32_t steppingMode = STEP_BY_LINE_ENTRY;

    bool operator==(const DebuggerSettings&) const = default;
};

}  // namespace Dap

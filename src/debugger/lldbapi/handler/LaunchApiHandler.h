#pragma once

#include <lldb/API/LLDB.h>

#include <memory>
#include <optional>
#include <string>

#include "debugger/LaunchHelper.h"
#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/LifecycleRequests.h"

namespace Dap {

// "launch": creates the target (on a remote platform when asked) and prepares
// its launch information for "configurationDone", which starts the program.
// Answers at once with the "initialized" event and the response, or, when the
// client runs the program in its own terminal, asks it with "runInTerminal"
// and answers from a waiting thread that holds this handler.
class LaunchApiHandler : public RequestApiHandlerBase,
                         public std::enable_shared_from_this<LaunchApiHandler>,
                         public LaunchHelper {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    static constexpr int RUN_IN_TERMINAL_POLLS = 60;
    static constexpr int RUN_IN_TERMINAL_POLL_MS = 50;

    // The target of the program, or an invalid one with the error text set.
    lldb::SBTarget CreateTarget(bool local, std::string& error);
    // The launch's failure text for the reason a program cannot start, if any.
    std::optional<std::string> CannotLaunch(const std::optional<std::string>& reason) const;
    void ConnectToRemotePlatform(std::string& error);
    void SetLaunchInfo(const Protocol::LaunchRequest& launch);
    void SendRunInTerminalRequest();
    void WaitRunInTerminalResponse() const;

    const char* targetFileName = nullptr;
    const char* targetTriple = nullptr;
    const char* targetPlatformName = nullptr;
    bool addDependentModules = false;
    lldb::SBError targetError;
    int32_t runInTerminalSeq = -1;
};

}  // namespace Dap

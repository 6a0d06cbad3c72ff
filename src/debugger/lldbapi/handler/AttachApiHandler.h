#pragma once

#include <string>
#include <vector>

#include "debugger/AttachHelper.h"
#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/LifecycleRequests.h"

namespace Dap {

// "attach": runs the client's setup commands, then attaches to a local process
// by id, or connects an LLDB remote platform (selected by name, or by
// "platform select" for a process in a container) and attaches through it by id
// or by program name. On success the "initialized" event goes out before the
// response; "configurationDone" later resumes the process.
class AttachApiHandler : public RequestApiHandlerBase, public AttachHelper {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    static constexpr int CONNECT_TRIES = 15;

    void RecordAttachSettings(const Protocol::AttachRequest& attach);
    bool RunSetupCommands(std::string& error);
    void RunCommands(const std::vector<std::string>& commands);
    ResponsePtr AttachToLocalProcess();
    ResponsePtr AttachToRemoteProcess();
    bool SelectPlatform(std::string& error);
    bool SelectContainerPlatform(std::string& error);
    bool AttachProcess(std::string& error);
    ResponsePtr Attached();
};

}  // namespace Dap

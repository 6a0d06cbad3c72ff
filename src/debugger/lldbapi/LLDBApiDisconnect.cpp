// The only tear-down of LLDB: an attached debuggee is resumed and detached, a
// remote platform is disconnected and the LLDB debugger destroyed (which ends a
// launched debuggee); the session hears of the exit before the response goes out.
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "protocol/LifecycleResponses.h"

namespace Dap {
namespace {

std::string TextOf(const lldb::SBError& error)
{
    const char* text = error.GetCString();
    return text != nullptr ? text : "";
}

}  // namespace

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::Disconnect(RequestPtr request)
{
    auto response = std::make_unique<Protocol::DisconnectResponse>();
    const int seq = static_cast<int>(request->seq);
    lldb::SBProcess process = sbTarget.GetProcess();
    if (settings.requestKind == DebuggerSettings::REQUEST_ATTACH) {
        if (debuggeeState == DEBUGGEE_STOPPED) {
            sbTarget.DisableAllBreakpoints();
            lldb::SBError resumed = process.Continue();
            if (resumed.Fail()) {
                LOGE("failed to continue: ", TextOf(resumed));
            }
        }
        lldb::SBError detached = process.Detach(false);
        if (detached.Fail()) {
            LOGE("failed to detach: ", TextOf(detached));
            messageHandler->OnDebuggerExit(-1);
            sbDebugger.GetSelectedPlatform().DisconnectRemote();
            return CompleteFailureResponse(response, TextOf(detached), seq);
        }
    }
    if (settings.remoteKind == DebuggerSettings::DEBUGGER_SERVER_REMOTE) {
        sbDebugger.GetSelectedPlatform().DisconnectRemote();
        LOGI("Disconnect from ", settings.remoteAddress);
    }
    lldb::SBDebugger::Destroy(sbDebugger);
    messageHandler->OnDebuggerExit(0);
    return CompleteSuccessResponse(response, seq);
}

}  // namespace Dap

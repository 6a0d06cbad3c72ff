#include "debugger/lldbapi/LLDBApiDebugger.h"

#include <cstdlib>

namespace Dap {
namespace {

// Debian's liblldb cannot start a debuggee unless it finds the debug server of
// the LLDB it belongs to; a value set by the user is kept.
void SetDebugServerPath()
{
    static std::once_flag once;
    std::call_once(once, [] { setenv("LLDB_DEBUGSERVER_PATH", FERRAND_LLDB_SERVER, 0); });
}

}  // namespace

LLDBApiDebugger::LLDBApiDebugger(const DebuggerSettings& debuggerSettings) : settings(debuggerSettings)
{
    SetDebugServerPath();
    lldb::SBDebugger::Initialize();
    sbDebugger = lldb::SBDebugger::Create();
    sbDebugger.SetAsync(true);
    if (!AddInternalTypeSummaries()) {
        LOGI("AddInternalTypeSummaries() failed !");
    }
    InitRequestHandlers();
}

}  // namespace Dap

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

// LLDB creates the C++ formatters' category of a language key on first use and
// enables it then. Values are formatted under the plain C++ key whatever the
// dialect, so that key is created here: otherwise the first value formatted after
// the category was switched off would switch it on again behind the adapter's back.
void LLDBApiDebugger::CreateCPlusPlusCategory()
{
    sbDebugger.GetCategory(lldb::eLanguageTypeC_plus_plus);
}

LLDBApiDebugger::LLDBApiDebugger(const DebuggerSettings& debuggerSettings) : settings(debuggerSettings)
{
    SetDebugServerPath();
    lldb::SBDebugger::Initialize();
    sbDebugger = lldb::SBDebugger::Create();
    sbDebugger.SetAsync(true);
    CreateCPlusPlusCategory();
    if (!AddInternalTypeSummaries()) {
        LOGI("AddInternalTypeSummaries() failed !");
    }
    InitRequestHandlers();
}

}  // namespace Dap

#include "debugger/DebuggerFactory.h"

#include "common/DapParamParser.h"
#include "debugger/TimeTravelDebugManager.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"

namespace Dap {

// The debugger and its time-travel manager hold each other for the life of the session.
std::shared_ptr<Debugger> CreateDebugger(const DebugOption& option)
{
    if (option.debuggerType != DebugOption::DEBUGGER_LLDB_API) {
        return nullptr;
    }
    auto debugger = std::make_shared<LLDBApiDebugger>(DebuggerSettings{});
    const size_t recordBudget = static_cast<size_t>(DapParamParser::GetInstance().GetTtdSize()) << 20;
    debugger->timeTravelManager = std::make_shared<TimeTravelDebugManager>(debugger, recordBudget);
    return debugger;
}

}  // namespace Dap

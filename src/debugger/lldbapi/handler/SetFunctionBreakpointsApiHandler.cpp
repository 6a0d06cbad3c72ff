#include "debugger/lldbapi/handler/SetFunctionBreakpointsApiHandler.h"

#include <map>
#include <set>

#include "debugger/lldbapi/HitOnceBreakpoints.h"
#include "debugger/lldbapi/handler/BreakpointRules.h"
#include "protocol/BreakpointRequests.h"
#include "protocol/BreakpointResponses.h"

namespace Dap {

LLDBApiDebugger::ResponsePtr SetFunctionBreakpointsApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* setFunctionBreakpoints = TakeRequest<Protocol::SetFunctionBreakpointsRequest>(std::move(taken));
    if (setFunctionBreakpoints == nullptr) {
        return Fail<Protocol::SetFunctionBreakpointsResponse>(
            "ERROR: SetFunctionBreakpointsApiHandler Pointer conversion failed.");
    }
    {
        std::lock_guard<std::mutex> changing(debugger->breakpointRequestMutex);
        RemoveFunctionBreakpoints();
        if (!setFunctionBreakpoints->arguments.breakpoints.empty()) {
            CreateFunctionBreakpoints(setFunctionBreakpoints->arguments.breakpoints);
        }
    }
    return GenerateSetFunctionBreakpointsResponse();
}

// Unlike the source record, the whole map is emptied, names included.
void SetFunctionBreakpointsApiHandler::RemoveFunctionBreakpoints()
{
    std::map<std::string, std::set<int>> recorded;
    {
        std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
        recorded.swap(debugger->functionBreakpoints);
    }
    for (const auto& [name, ids] : recorded) {
        BreakpointRules::DeleteBreakpoints(debugger->sbTarget, ids);
    }
}

// LLDB gets the name with "/" for "\\"; the answer and the record keep the name as sent.
void SetFunctionBreakpointsApiHandler::CreateFunctionBreakpoints(
    const std::vector<Protocol::FunctionBreakpoint>& requested)
{
    lldb::SBTarget target = debugger->sbTarget;
    for (const Protocol::FunctionBreakpoint& entry : requested) {
        const std::string lldbName = CommonUtils::ReplaceAll(entry.name, "\\", "/");
        lldb::SBBreakpoint breakpoint = target.BreakpointCreateByName(lldbName.c_str(),
            entry.moduleName ? entry.moduleName->c_str() : nullptr);
        HitOnceBreakpoints::Apply(breakpoint, entry.hitOnce);
        BreakpointRules::ApplyConditions(breakpoint, entry.hitCondition, entry.condition);
        Protocol::Breakpoint result;
        result.verified = breakpoint.IsValid();
        result.id = breakpoint.GetID();
        result.source.emplace().name = entry.name;
        breakpoints.push_back(std::move(result));
        std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
        debugger->functionBreakpoints[entry.name].insert(breakpoint.GetID());
    }
}

LLDBApiDebugger::ResponsePtr SetFunctionBreakpointsApiHandler::GenerateSetFunctionBreakpointsResponse()
{
    return Succeed(
        BreakpointRules::MakeBreakpointsResponse<Protocol::SetFunctionBreakpointsResponse>(std::move(breakpoints)));
}

}  // namespace Dap

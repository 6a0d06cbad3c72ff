#include "debugger/lldbapi/handler/SetInstructionBreakpointsApiHandler.h"

#include <map>
#include <set>

#include "debugger/lldbapi/handler/BreakpointRules.h"
#include "protocol/BreakpointRequests.h"
#include "protocol/BreakpointResponses.h"

namespace Dap {

LLDBApiDebugger::ResponsePtr SetInstructionBreakpointsApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* setInstructionBreakpoints = TakeRequest<Protocol::SetInstructionBreakpointsRequest>(std::move(taken));
    if (setInstructionBreakpoints == nullptr) {
        return Fail<Protocol::SetInstructionBreakpointsResponse>(
            "ERROR: SetInstructionBreakpoints Pointer conversion failed.");
    }
    {
        std::lock_guard<std::mutex> changing(debugger->breakpointRequestMutex);
        RemoveInstructionBreakpoints();
        if (!setInstructionBreakpoints->arguments.breakpoints.empty()) {
            CreateInstructionBreakpoints(setInstructionBreakpoints->arguments.breakpoints);
        }
    }
    return GenerateSetInstructionBreakpointsResponse();
}

void SetInstructionBreakpointsApiHandler::RemoveInstructionBreakpoints()
{
    std::map<int, std::string> recorded;
    {
        std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
        recorded.swap(debugger->instructionBreakpoints);
    }
    std::set<int> ids;
    for (const auto& [id, reference] : recorded) {
        ids.insert(id);
    }
    BreakpointRules::DeleteBreakpoints(debugger->sbTarget, ids);
}

// The breakpoint goes to the reference's own address; a requested offset is not applied.
void SetInstructionBreakpointsApiHandler::CreateInstructionBreakpoints(
    const std::vector<Protocol::InstructionBreakpoint>& requested)
{
    lldb::SBTarget target = debugger->sbTarget;
    for (const Protocol::InstructionBreakpoint& entry : requested) {
        Protocol::Breakpoint result;
        uint64_t address = 0;
        if (!CommonUtils::HexStrToUint64(entry.instructionReference, address)) {
            result.message = "Invalid instruction reference.";
            breakpoints.push_back(std::move(result));
            continue;
        }
        lldb::SBBreakpoint breakpoint = target.BreakpointCreateByAddress(address);
        BreakpointRules::ApplyConditions(breakpoint, entry.hitCondition, entry.condition);
        {
            std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
            debugger->instructionBreakpoints[breakpoint.GetID()] = entry.instructionReference;
        }
        result.verified = breakpoint.IsValid();
        result.id = breakpoint.GetID();
        result.instructionReference = entry.instructionReference;
        breakpoints.push_back(std::move(result));
    }
}

LLDBApiDebugger::ResponsePtr SetInstructionBreakpointsApiHandler::GenerateSetInstructionBreakpointsResponse()
{
    return Succeed(
        BreakpointRules::MakeBreakpointsResponse<Protocol::SetInstructionBreakpointsResponse>(std::move(breakpoints)));
}

}  // namespace Dap

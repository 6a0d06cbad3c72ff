/*
 * Handles setExceptionBreakpoints. Every filter is first checked against
 * BreakpointRules::EXCEPTION_FILTERS. Then, under breakpointRequestMutex, the recorded exception
 * breakpoints are deleted and one breakpoint per filter is created. Each is answered with its id
 * and whether LLDB made it valid. The ids live in debugger->exceptionBreakpoints, guarded by
 * exceptionBreakpointMutex, which is taken only around changes to that set.
 */
#include "debugger/lldbapi/handler/SetExceptionBreakpointsApiHandler.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "debugger/lldbapi/ExceptionFunctions.h"
#include "debugger/lldbapi/handler/BreakpointRules.h"
#include "protocol/BreakpointRequests.h"
#include "protocol/BreakpointResponses.h"

namespace Dap {

LLDBApiDebugger::ResponsePtr SetExceptionBreakpointsApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* setExceptionBreakpoints = TakeRequest<Protocol::SetExceptionBreakpointsRequest>(std::move(taken));
    if (setExceptionBreakpoints == nullptr) {
        return Fail<Protocol::SetExceptionBreakpointsResponse>(
            "ERROR: SetExceptionBreakpointsRequest Pointer conversion failed.");
    }
    const std::vector<std::string>& filters = setExceptionBreakpoints->arguments.filters;
    // One unknown filter fails the whole request before any breakpoint is removed.
    if (!CheckExceptionFilters(filters)) {
        return Fail<Protocol::SetExceptionBreakpointsResponse>(
            "ERROR: The filters have fields except throw and catch.");
    }
    {
        std::lock_guard<std::mutex> changing(debugger->breakpointRequestMutex);
        RemoveExceptionBreakpoints();
        CreateExceptionBreakpoints(filters);
    }
    return GenerateSetExceptionBreakpointsResponse();
}

bool SetExceptionBreakpointsApiHandler::CheckExceptionFilters(const std::vector<std::string>& filters)
{
    // all_of is true for an empty list, so filters [] passes, deletes every exception breakpoint
    // and creates none.
    return std::all_of(filters.begin(), filters.end(), [](const std::string& filter) {
        return std::find(std::begin(BreakpointRules::EXCEPTION_FILTERS), std::end(BreakpointRules::EXCEPTION_FILTERS),
                   filter) != std::end(BreakpointRules::EXCEPTION_FILTERS);
    });
}

// The lock is never held while LLDB is called.
void SetExceptionBreakpointsApiHandler::RemoveExceptionBreakpoints()
{
    std::set<int> ids;
    {
        std::lock_guard<std::mutex> lock(debugger->exceptionBreakpointMutex);
        // The swap empties the shared set and takes its ids out under the lock; the deletion below
        // then runs unlocked.
        ids.swap(debugger->exceptionBreakpoints);
    }
    BreakpointRules::DeleteBreakpoints(debugger->sbTarget, ids);
}

void SetExceptionBreakpointsApiHandler::CreateExceptionBreakpoints(const std::vector<std::string>& filters)
{
    lldb::SBTarget target = debugger->sbTarget;
    for (const std::string& filter : filters) {
        // Every filter other than "catch" gets the throw names; a repeated filter, e.g. ["throw",
        // "throw"], makes two breakpoints.
        const bool caught = filter == "catch";
        const char** names = caught ? ExceptionFunctions::CATCH : ExceptionFunctions::THROW;
        // std::size needs CATCH and THROW to be arrays, so the count follows their lengths.
        const auto count = static_cast<uint32_t>(caught ? std::size(ExceptionFunctions::CATCH)
                                                        : std::size(ExceptionFunctions::THROW));
        // eFunctionNameTypeBase matches base function names; the empty file spec lists restrict
        // the search to no module and no compile unit.
        lldb::SBBreakpoint breakpoint = target.BreakpointCreateByNames(names, count, lldb::eFunctionNameTypeBase,
            lldb::eLanguageTypeUnknown, lldb::SBFileSpecList(), lldb::SBFileSpecList());
        {
            std::lock_guard<std::mutex> lock(debugger->exceptionBreakpointMutex);
            // The id is recorded even for an invalid breakpoint, so the next request deletes it
            // too.
            debugger->exceptionBreakpoints.insert(breakpoint.GetID());
        }
        Protocol::Breakpoint result;
        // verified only mirrors IsValid.
        result.verified = breakpoint.IsValid();
        result.id = breakpoint.GetID();
        breakpoints.push_back(std::move(result));
    }
}

LLDBApiDebugger::ResponsePtr SetExceptionBreakpointsApiHandler::GenerateSetExceptionBreakpointsResponse()
{
    return Succeed(
        BreakpointRules::MakeBreakpointsResponse<Protocol::SetExceptionBreakpointsResponse>(std::move(breakpoints)));
}

}  // namespace Dap

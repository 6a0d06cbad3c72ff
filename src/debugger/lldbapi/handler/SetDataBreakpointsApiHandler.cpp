#include "debugger/lldbapi/handler/SetDataBreakpointsApiHandler.h"

#include <charconv>

#include "debugger/lldbapi/handler/BreakpointRules.h"
#include "protocol/BreakpointRequests.h"
#include "protocol/BreakpointResponses.h"

namespace Dap {
namespace {

using Protocol::DataBreakpointAccessType;

// The leading decimal digits of a dataId piece; 0 when there are none.
int64_t LeadingNumber(const std::string& text)
{
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

LLDBApiDebugger::ResponsePtr SetDataBreakpointsApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* setDataBreakpoints = TakeRequest<Protocol::SetDataBreakpointsRequest>(std::move(taken));
    if (setDataBreakpoints == nullptr) {
        return Fail<Protocol::SetDataBreakpointsResponse>(
            "ERROR: Invalid parameter, SetDataBreakpointsRequest Pointer conversion failed.");
    }
    RemoveDataBreakpoints();
    CreateDataBreakpoints(setDataBreakpoints->arguments.breakpoints);
    return GenerateSetDataBreakpointsResponse();
}

// Watchpoints set with console commands go too: the target's watchpoints are all data breakpoints.
void SetDataBreakpointsApiHandler::RemoveDataBreakpoints()
{
    debugger->sbTarget.DeleteAllWatchpoints();
    std::lock_guard<std::mutex> lock(debugger->dataBreakpointMutex);
    debugger->dataBreakpoints.clear();
}

void SetDataBreakpointsApiHandler::CreateDataBreakpoints(const std::vector<Protocol::DataBreakpoint>& requested)
{
    for (const Protocol::DataBreakpoint& entry : requested) {
        CreateDataBreakpoint(entry);
    }
}

// An entry that cannot be set is answered as failed; the others are still set.
void SetDataBreakpointsApiHandler::CreateDataBreakpoint(const Protocol::DataBreakpoint& entry)
{
    Protocol::Breakpoint result;
    if (entry.dataId.empty()) {
        return GenerateFailureBreakpointResult(result, "DataId is empty.");
    }
    const std::vector<std::string> pieces = CommonUtils::Split(entry.dataId, "/", false);
    if (pieces.size() < 2) {
        return GenerateFailureBreakpointResult(result, "DataId is invalid.");
    }
    if (!entry.accessType) {
        return GenerateFailureBreakpointResult(result, "AccessType is empty.");
    }
    const bool read = *entry.accessType == DataBreakpointAccessType::READ ||
        *entry.accessType == DataBreakpointAccessType::READ_WRITE;
    const bool write = *entry.accessType == DataBreakpointAccessType::WRITE ||
        *entry.accessType == DataBreakpointAccessType::READ_WRITE;
    lldb::SBError error;
    lldb::SBWatchpoint watchpoint = debugger->sbTarget.WatchAddress(static_cast<lldb::addr_t>(LeadingNumber(pieces[0])),
        static_cast<size_t>(LeadingNumber(pieces[1])), read, write, error);
    BreakpointRules::ApplyConditions(watchpoint, entry.hitCondition, entry.condition);
    if (error.Fail()) {
        return GenerateFailureBreakpointResult(result, error.GetCString() != nullptr ? error.GetCString() : "");
    }
    result.id = watchpoint.GetID();
    result.verified = watchpoint.IsValid();
    {
        std::lock_guard<std::mutex> lock(debugger->dataBreakpointMutex);
        debugger->dataBreakpoints.insert(watchpoint.GetID());
    }
    breakpoints.push_back(std::move(result));
}

void SetDataBreakpointsApiHandler::GenerateFailureBreakpointResult(Protocol::Breakpoint& entry,
    const std::string& message)
{
    entry.verified = false;
    entry.message = message;
    breakpoints.push_back(entry);
    LOGE(message);
}

LLDBApiDebugger::ResponsePtr SetDataBreakpointsApiHandler::GenerateSetDataBreakpointsResponse()
{
    return Succeed(BreakpointRules::MakeBreakpointsResponse<Protocol::SetDataBreakpointsResponse>(breakpoints));
}

}  // namespace Dap

#include "debugger/lldbapi/handler/SetDataBreakpointsApiHandler.h"

#include "debugger/lldbapi/handler/BreakpointRules.h"
#include "protocol/BreakpointRequests.h"
#include "protocol/BreakpointResponses.h"

namespace Dap {
namespace {

using Protocol::DataBreakpointAccessType;

const char* const READ_ALSO_STOPS_ON_WRITES =
    "The hardware cannot watch reads alone: this data breakpoint also stops when the value is written.";

}  // namespace

LLDBApiDebugger::ResponsePtr SetDataBreakpointsApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* setDataBreakpoints = TakeRequest<Protocol::SetDataBreakpointsRequest>(std::move(taken));
    if (setDataBreakpoints == nullptr) {
        return Fail<Protocol::SetDataBreakpointsResponse>(
            "ERROR: Invalid parameter, SetDataBreakpointsRequest Pointer conversion failed.");
    }
    {
        std::lock_guard<std::mutex> changing(debugger->breakpointRequestMutex);
        RemoveDataBreakpoints();
        CreateDataBreakpoints(setDataBreakpoints->arguments.breakpoints);
    }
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
    capacity = HardwareWatchCapacity(debugger->sbTarget.GetProcess());
    for (const Protocol::DataBreakpoint& entry : requested) {
        CreateDataBreakpoint(entry);
    }
}

// An entry that cannot be set is answered as failed; the others are still set.
void SetDataBreakpointsApiHandler::CreateDataBreakpoint(const Protocol::DataBreakpoint& entry)
{
    Protocol::Breakpoint result;
    WatchedMemory memory;
    std::string error;
    if (!ReadEntry(entry, memory, error)) {
        return GenerateFailureBreakpointResult(result, error);
    }
    // Clients that leave the access type out (the protocol makes it optional) mean writes.
    const DataBreakpointAccessType access = entry.accessType.value_or(DataBreakpointAccessType::WRITE);
    const bool read = access == DataBreakpointAccessType::READ || access == DataBreakpointAccessType::READ_WRITE;
    const bool write = access == DataBreakpointAccessType::WRITE || access == DataBreakpointAccessType::READ_WRITE;
    lldb::SBError watchError;
    lldb::SBWatchpoint watchpoint =
        debugger->sbTarget.WatchAddress(memory.address, static_cast<size_t>(memory.size), read, write, watchError);
    BreakpointRules::ApplyConditions(watchpoint, entry.hitCondition, entry.condition);
    if (watchError.Fail()) {
        return GenerateFailureBreakpointResult(result, watchError.GetCString() != nullptr ? watchError.GetCString() : "");
    }
    result.id = watchpoint.GetID();
    result.verified = watchpoint.IsValid();
    // x86-64 hardware cannot watch reads alone: LLDB watches writes as well.
    if (!write && watchpoint.IsWatchingWrites()) {
        result.message = READ_ALSO_STOPS_ON_WRITES;
    }
    watched.emplace_back(memory, watchpoint.GetID());
    {
        std::lock_guard<std::mutex> lock(debugger->dataBreakpointMutex);
        debugger->dataBreakpoints.insert(watchpoint.GetID());
    }
    breakpoints.push_back(std::move(result));
}

// LLDB keeps one watchpoint where two overlap (it hands back or replaces the first),
// so an entry that overlaps an earlier one of the request is refused before LLDB sees it.
bool SetDataBreakpointsApiHandler::ReadEntry(const Protocol::DataBreakpoint& entry, WatchedMemory& memory,
    std::string& error) const
{
    if (entry.dataId.empty()) {
        error = "DataId is empty.";
        return false;
    }
    if (!ReadDataId(entry.dataId, capacity, memory, error)) {
        return false;
    }
    for (const auto& [earlier, id] : watched) {
        if (earlier.Overlaps(memory)) {
            error = "Overlaps the memory of data breakpoint " + std::to_string(id) +
                ", and one watchpoint cannot serve both.";
            return false;
        }
    }
    return true;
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

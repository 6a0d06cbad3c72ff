#include "debugger/lldbapi/handler/SetBreakpointsApiHandler.h"

#include "debugger/lldbapi/HitOnceBreakpoints.h"
#include "debugger/lldbapi/handler/BreakpointRules.h"
#include "protocol/BreakpointRequests.h"
#include "protocol/BreakpointResponses.h"

namespace Dap {
namespace {

// One file named with "\\" or "/" and either case of drive letter is one key.
std::string SourceKey(const std::string& sourcePath)
{
    return CommonUtils::NormalizeDriveLetter(sourcePath);
}

}  // namespace

LLDBApiDebugger::ResponsePtr SetBreakpointsApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* setBreakpoints = TakeRequest<Protocol::SetBreakpointsRequest>(std::move(taken));
    if (setBreakpoints == nullptr) {
        return Fail<Protocol::SetBreakpointsResponse>("ERROR: SetBreakpointsRequest Pointer conversion failed.");
    }
    const Protocol::SetBreakpointsArguments& args = setBreakpoints->arguments;
    if (args.sourceModified.value_or(false)) {
        LOGI("The source file is modified!");
    }
    if (args.source.path) {
        sourcePath = CommonUtils::ReplaceAll(*args.source.path, "\\", "/");
    }
    {
        std::lock_guard<std::mutex> changing(debugger->breakpointRequestMutex);
        RemoveBreakpoints();
        if (args.breakpoints) {
            CreateSourceBreakpoints(*args.breakpoints);
        }
    }
    return GenerateSetBreakpointsResponse();
}

// The file's entry stays, emptied: the ids are taken out under the lock and deleted after it.
void SetBreakpointsApiHandler::RemoveBreakpoints()
{
    const std::string key = SourceKey(sourcePath);
    std::set<int> ids;
    {
        std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
        auto entry = debugger->sourceBreakpoints.find(key);
        if (entry == debugger->sourceBreakpoints.end()) {
            LOGW("WARN: No file path exist, filePath: ", key);
            return;
        }
        ids.swap(entry->second);
    }
    BreakpointRules::DeleteBreakpoints(debugger->sbTarget, ids);
}

// LLDB counts lines from 1; the answer keeps the line as the client sent it.
void SetBreakpointsApiHandler::CreateSourceBreakpoints(const std::vector<Protocol::SourceBreakpoint>& requested)
{
    lldb::SBTarget target = debugger->sbTarget;
    const int64_t lineShift = debugger->GetSettings().linesStartAt1 ? 0 : 1;
    const std::string key = SourceKey(sourcePath);
    for (const Protocol::SourceBreakpoint& entry : requested) {
        lldb::SBBreakpoint breakpoint =
            target.BreakpointCreateByLocation(sourcePath.c_str(), static_cast<uint32_t>(entry.line + lineShift));
        HitOnceBreakpoints::Apply(breakpoint, entry.hitOnce);
        BreakpointRules::ApplyConditions(breakpoint, entry.hitCondition, entry.condition);
        Protocol::Breakpoint result;
        result.verified = breakpoint.IsValid();
        result.id = breakpoint.GetID();
        result.line = entry.line;
        result.source.emplace().path = sourcePath;
        breakpoints.push_back(std::move(result));
        std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
        debugger->sourceBreakpoints[key].insert(breakpoint.GetID());
    }
}

LLDBApiDebugger::ResponsePtr SetBreakpointsApiHandler::GenerateSetBreakpointsResponse()
{
    return Succeed(BreakpointRules::MakeBreakpointsResponse<Protocol::SetBreakpointsResponse>(std::move(breakpoints)));
}

}  // namespace Dap

/*
 * Makes the line breakpoints of one source file those of a setBreakpoints request. Each entry
 * becomes an AskedBreakpoint with a place key (line, column, hit-once) and its conditions. These
 * go with Steps callbacks to BreakpointEdit::Run, which reads, forgets, makes, answers and records
 * breakpoints through them. The ids are kept in debugger->sourceBreakpoints under a key built from
 * the path with "/" separators. The whole edit runs under breakpointRequestMutex, which the other
 * breakpoint requests also take.
 */
#include "debugger/lldbapi/handler/SetBreakpointsApiHandler.h"

#include "debugger/lldbapi/BreakpointPlacement.h"
#include "debugger/lldbapi/HitOnceBreakpoints.h"
#include "debugger/lldbapi/handler/BreakpointEdit.h"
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

// A breakpoint that stops once is another breakpoint than one that stops at every hit.
std::string PlaceOf(int64_t line, const Protocol::SourceBreakpoint& entry)
{
    return std::to_string(line) + ":" + std::to_string(entry.column.value_or(0)) +
        (entry.hitOnce.value_or(false) ? ":once" : "");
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
        // Both the record key and LLDB get the path with "/"; without source.path, sourcePath
        // stays empty.
        sourcePath = CommonUtils::ReplaceAll(*args.source.path, "\\", "/");
    }
    {
        // Held over the whole edit, so that changes of concurrent breakpoint requests to the
        // records and the target do not interleave.
        std::lock_guard<std::mutex> changing(debugger->breakpointRequestMutex);
        // An absent breakpoints list is taken as an empty one.
        EditSourceBreakpoints(args.breakpoints.value_or(std::vector<Protocol::SourceBreakpoint>{}));
    }
    return GenerateSetBreakpointsResponse();
}

// LLDB counts lines from 1. The file's entry stays, also when emptied.
void SetBreakpointsApiHandler::EditSourceBreakpoints(const std::vector<Protocol::SourceBreakpoint>& requested)
{
    // A client with linesStartAt1 off sends 4 for the fifth line, and LLDB gets 5; with it on, the
    // line passes unchanged.
    const int64_t lineShift = debugger->GetSettings().linesStartAt1 ? 0 : 1;
    const std::string key = SourceKey(sourcePath);
    std::vector<AskedBreakpoint> asked;
    for (const Protocol::SourceBreakpoint& entry : requested) {
        asked.push_back({PlaceOf(entry.line, entry), entry.condition, entry.hitCondition, entry.logMessage});
    }
    auto& recorded = debugger->sourceBreakpoints;
    BreakpointEdit::Steps steps;
    steps.recorded = [&recorded, &key] {
        auto entry = recorded.find(key);
        if (entry == recorded.end()) {
            LOGW("WARN: No file path exist, filePath: ", key);
            // A file with no entry reads as no breakpoints, and no entry is created here.
            return std::set<int>();
        }
        return entry->second;
    };
    steps.forget = [&recorded, &key](const std::set<int>& ids) {
        // operator[] creates the file's entry when it is missing.
        std::set<int>& fileIds = recorded[key];
        for (int id : ids) {
            fileIds.erase(id);
        }
    };
    steps.make = [this, &requested, lineShift](size_t index) {
        const Protocol::SourceBreakpoint& entry = requested[index];
        lldb::SBBreakpoint breakpoint = debugger->sbTarget.BreakpointCreateByLocation(sourcePath.c_str(),
            static_cast<uint32_t>(entry.line + lineShift));
        HitOnceBreakpoints::Apply(breakpoint, entry.hitOnce);
        BreakpointRules::ApplyConditions(breakpoint, entry.hitCondition, entry.condition);
        return breakpoint;
    };
    steps.answer = [this, &requested, lineShift](size_t index, lldb::SBBreakpoint breakpoint) {
        Protocol::Breakpoint result;
        result.id = breakpoint.GetID();
        // The line is answered as the client sent it, before the shift.
        result.line = requested[index].line;
        result.source.emplace().path = sourcePath;
        BreakpointPlacement::Describe(breakpoint, lineShift, result);
        return result;
    };
    steps.record = [&recorded, &key](size_t, int id) { recorded[key].insert(id); };
    steps.shownPlace = [&requested](size_t index, const Protocol::Breakpoint& shown) {
        // The line from the answer is used when Describe set one, else the requested line, so a
        // breakpoint sits under the key of the line it was answered with.
        return PlaceOf(shown.line.value_or(requested[index].line), requested[index]);
    };
    breakpoints = BreakpointEdit::Run(*debugger, asked, steps);
}

LLDBApiDebugger::ResponsePtr SetBreakpointsApiHandler::GenerateSetBreakpointsResponse()
{
    // breakpoints is moved out, so the response is built once.
    return Succeed(BreakpointRules::MakeBreakpointsResponse<Protocol::SetBreakpointsResponse>(std::move(breakpoints)));
}

}  // namespace Dap

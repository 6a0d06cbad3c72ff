#include "debugger/lldbapi/handler/StackTraceApiHandler.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "common/CommonUtils.h"
#include "debugger/lldbapi/FileSpecPath.h"
#include "protocol/InspectionRequests.h"
#include "protocol/InspectionResponses.h"

namespace Dap {
namespace {

constexpr uint32_t NO_END = std::numeric_limits<uint32_t>::max();
constexpr int ADDRESS_DIGITS = 16;

// A start or a level count as a frame index, an unsigned 32-bit number: one beyond
// that reaches past the last frame there can be, and a negative one is 0.
uint32_t FrameIndex(int64_t value)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, NO_END));
}

// [first, end) of the window: a start of 0 or less is the top frame, and levels of 0
// or less reach to the last frame.
std::pair<uint32_t, uint32_t> FrameWindow(const Protocol::StackTraceArguments& args)
{
    const uint32_t first = FrameIndex(args.startFrame.value_or(0));
    if (!args.levels || *args.levels <= 0) {
        return {first, NO_END};
    }
    const uint64_t end = uint64_t{first} + FrameIndex(*args.levels);
    return {first, end > NO_END ? NO_END : static_cast<uint32_t>(end)};
}

std::string LineEntryPath(lldb::SBLineEntry lineEntry)
{
    const std::string path = FileSpecPath(lineEntry.GetFileSpec());
    return path.empty() ? "??" : CommonUtils::ReplaceAll(path, "\\", "/");
}

// The line of the pc in a disassembled range's text: two header lines, then one
// line per instruction address.
int64_t LineInRange(const DisassembledRange& range, uint64_t pc)
{
    auto found = range.instructionAddresses.lower_bound(pc);
    const int64_t position =
        found != range.instructionAddresses.end() ? std::distance(range.instructionAddresses.begin(), found) : -1;
    return position + 3;
}

}  // namespace

LLDBApiDebugger::ResponsePtr StackTraceApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* stackTrace = TakeRequest<Protocol::StackTraceRequest>(std::move(taken));
    if (stackTrace == nullptr) {
        return Fail<Protocol::StackTraceResponse>("ERROR: StackTraceRequest Pointer conversion failed.");
    }
    const Protocol::StackTraceArguments& args = stackTrace->arguments;
    lldb::SBThread thread =
        debugger->sbTarget.GetProcess().GetThreadByIndexID(static_cast<uint32_t>(args.threadId));
    if (!thread.IsValid()) {
        return Fail<Protocol::StackTraceResponse>("ERROR: Invalid thread id.");
    }
    const auto [first, end] = FrameWindow(args);
    for (uint32_t index = first; index < end; ++index) {
        lldb::SBFrame frame = thread.GetFrameAtIndex(index);
        if (!frame.IsValid()) {
            break;
        }
        const int64_t frameId = debugger->variableReferences.GetFrameReferenceId(frame);
        debugger->variableReferences.SetReference(frameId, FRAME, frame);
        CreateStackFrame(frame, frameId);
    }
    return GenerateStackTraceResponse(thread.GetNumFrames());
}

// Frames whose file is missing on this machine get line 0 and, for clients that
// asked for disassembly sources, the disassembled range of their pc.
void StackTraceApiHandler::CreateStackFrame(lldb::SBFrame frame, int64_t frameId)
{
    Protocol::StackFrame stackFrame;
    stackFrame.id = frameId;
    stackFrame.column = 0;
    stackFrame.instructionPointerReference = CommonUtils::ToHexString(frame.GetPC(), ADDRESS_DIGITS, false);
    const char* function = frame.GetFunctionName();
    stackFrame.name = function != nullptr ? function : "??";
    lldb::SBLineEntry lineEntry = frame.GetLineEntry();
    const std::string path = LineEntryPath(lineEntry);
    std::string error;
    if (path != "??" && CommonUtils::CheckFilePath(path, error)) {
        stackFrame.source.emplace().path = path;
        stackFrame.line = static_cast<int64_t>(lineEntry.GetLine()) - (debugger->settings.linesStartAt1 ? 0 : 1);
    } else if (debugger->settings.disassemblySource) {
        if (auto range = debugger->disassemblyManager.GetDisassembledRange(frame.GetPC())) {
            Protocol::Source& source = stackFrame.source.emplace();
            source.name = range->label;
            source.sourceReference = range->sourceReference;
            stackFrame.line = LineInRange(*range, frame.GetPC()) - (debugger->settings.linesStartAt1 ? 0 : 1);
        }
    }
    frames.push_back(std::move(stackFrame));
}

LLDBApiDebugger::ResponsePtr StackTraceApiHandler::GenerateStackTraceResponse(uint32_t totalFrames)
{
    auto response = std::make_unique<Protocol::StackTraceResponse>();
    response->stackFrames = std::move(frames);
    response->totalFrames = totalFrames;
    return Succeed(std::move(response));
}

}  // namespace Dap

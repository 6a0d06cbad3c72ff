// What undo mode does with each command, and the answers it gives from the record.
#include <algorithm>

#include "common/Log.h"
#include "debugger/TimeTravelDebugManager.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "protocol/LifecycleResponses.h"

namespace Dap {
namespace {

// IsDebugInfoCommand is true only for these; GetDebugInfoResponseInUndo answers nothing else.
const std::vector<std::string> DEBUG_INFO_COMMANDS = {"threads", "stackTrace", "scopes", "variables"};
// Matching is exact, so a command spelled in another case is not among them.
const std::vector<std::string> UNDO_ALLOWED_COMMANDS = {"undo", "reverseStepOver", "reverseContinue",
    "continueInReverse", "stepInReverse", "next", "continue", "disconnect", "recordPoints", "gotoRecordPoint",
    "disassemble"};
// Each of these is also in UNDO_ALLOWED_COMMANDS.
const std::vector<std::string> UNDO_EVENT_COMMANDS = {"reverseStepOver", "reverseContinue", "continueInReverse",
    "stepInReverse", "next", "continue", "gotoRecordPoint"};
// The subset of UNDO_EVENT_COMMANDS without next, continue and gotoRecordPoint.
const std::vector<std::string> REVERSE_COMMANDS = {"reverseStepOver", "reverseContinue", "continueInReverse",
    "stepInReverse"};
const std::string NOT_SAVED = "Information haven't been saved during debug process";

// A linear search with exact string comparison; the lists hold a few entries.
bool Contains(const std::vector<std::string>& list, const std::string& command)
{
    return std::find(list.begin(), list.end(), command) != list.end();
}

}  // namespace

bool TimeTravelDebugManager::IsDebugInfoCommand(const std::string& command)
{
    return Contains(DEBUG_INFO_COMMANDS, command);
}

bool TimeTravelDebugManager::IsUndoAllowedCommand(const std::string& command)
{
    return Contains(UNDO_ALLOWED_COMMANDS, command);
}

bool TimeTravelDebugManager::IsUndoEventCommand(const std::string& command)
{
    return Contains(UNDO_EVENT_COMMANDS, command);
}

bool TimeTravelDebugManager::IsReverseCommand(const std::string& command)
{
    return Contains(REVERSE_COMMANDS, command);
}

// The stored answer itself goes out again, renumbered for this request.
TimeTravelDebugManager::ResponsePtr TimeTravelDebugManager::GetDebugInfoResponseInUndo(
    const RequestArgumentsContent& content, const std::string& command, int32_t requestSeq)
{
    // Any other command gets a null answer here.
    if (!IsDebugInfoCommand(command)) {
        return nullptr;
    }
    LOGI("The current work stack key is ", workStackKey);
    // at throws std::out_of_range when workStackKey names no stack; GetResponse gives null for a
    // null or empty stack.
    ResponsePtr answer = GetResponse(command, content, workStacks.at(workStackKey));
    // When nothing was stored, an error answer with success false and NOT_SAVED takes its place,
    // so the request is still answered.
    if (!answer) {
        LOGE(NOT_SAVED);
        answer = std::make_shared<Protocol::ErrorResponse>();
        answer->success = false;
        answer->message = NOT_SAVED;
    }
    // The stored numbers belong to the recorded exchange, so both are overwritten: request_seq
    // ties the answer to this request, seq is a fresh one (0 without a debugger).
    answer->request_seq = static_cast<uint32_t>(requestSeq);
    answer->seq = NextSeq();
    return answer;
}

// A manager without a debugger (a replay examined on its own) numbers nothing.
uint32_t TimeTravelDebugManager::NextSeq() const
{
    return debugger ? debugger->NextSeq() : 0;
}

}  // namespace Dap

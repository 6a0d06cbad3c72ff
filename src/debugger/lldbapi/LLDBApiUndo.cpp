// Undo mode: the commands a replay serves, and the undo event that tells the
// client which recorded stop is current after a move.
#include "debugger/TimeTravelDebugManager.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "protocol/Events.h"

namespace Dap {

void LLDBApiDebugger::DispatchInUndo(RequestPtr request, const RequestArgumentsContent& content,
    const std::string& command, int requestSeq)
{
    if (auto answer = timeTravelManager->GetDebugInfoResponseInUndo(content, command, requestSeq)) {
        SendResponse(*answer);
        LOGI("handle reverse request end!");
        return;
    }
    if (ResponsePtr response = OnDapRequestInUndo(std::move(request), command, requestSeq)) {
        SendResponse(*response);
    }
    // Also after a failed move: the event then repeats where the replay stands.
    if (TimeTravelDebugManager::IsUndoEventCommand(command)) {
        SendUndoEvent(command);
    }
    LOGI("handle request end!");
}

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::OnDapRequestInUndo(RequestPtr request, const std::string& command,
    int requestSeq)
{
    if (TimeTravelDebugManager::IsUndoAllowedCommand(command)) {
        return requestHandlers.at(command)(std::move(request));
    }
    auto refusal = std::make_unique<Protocol::ErrorResponse>();
    ResponsePtr response = CompleteFailureResponse(refusal, "unsupported in time travel debug mode", requestSeq);
    LOGI("This command is not supported in time travel debug mode, command = ", command);
    return response;
}

// The event is named after the move and names the thread of the recorded stop.
// Without any stacked stop (nothing recorded without --ttd=1) there is no such
// thread, and the event says so with threadId -1.
void LLDBApiDebugger::SendUndoEvent(const std::string& command)
{
    LOGI("Send UndoEvent : command = ", command);
    Protocol::UndoEvent event;
    event.seq = NextSeq();
    event.allThreadsStopped = true;
    event.recordPointId = timeTravelManager->GetCurrentNodeId();
    event.reason = Protocol::UndoReasonNames.ValueOf(command).value_or(Protocol::UndoReason::UNKNOWN);
    std::optional<Protocol::StoppedEventBody> current = timeTravelManager->GetCurrentNodeBody();
    if (!sbTarget.GetProcess().GetSelectedThread().IsValid() || !current) {
        event.threadId = -1;
        SendEvent(event);
        return;
    }
    event.threadId = current->threadId;
    if (timeTravelManager->IsBoundaryReached()) {
        event.text = "History record point boundary reached";
    }
    SendEvent(event);
}

}  // namespace Dap

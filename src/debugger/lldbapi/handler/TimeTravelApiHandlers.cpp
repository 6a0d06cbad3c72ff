/*
 * Implements the undo, gotoRecordPoint and recordPoints handlers, each a thin adapter onto the
 * debugger's shared TimeTravelDebugManager. Each converts its request and fails if that conversion
 * fails, then copies the manager's shared pointer and forwards the arguments: the undo flag, the
 * record point id, or the filters. After conversion, only the jump can still fail, when the
 * manager rejects the id.
 */
#include "debugger/lldbapi/handler/TimeTravelApiHandlers.h"

#include "debugger/TimeTravelDebugManager.h"

namespace Dap {

// Undo mode can be switched on whether or not answers were recorded.
RequestApiHandlerBase::ResponsePtr UndoApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* undo = TakeRequest<Protocol::UndoRequest>(std::move(taken));
    if (undo == nullptr) {
        return Fail<Protocol::UndoResponse>("ERROR: UndoRequest Pointer conversion failed.");
    }
    // The copied shared pointer keeps the manager alive for the whole call.
    std::shared_ptr<TimeTravelDebugManager> manager = debugger->timeTravelManager;
    manager->SetUndoMode(undo->arguments.undoEnable);
    return Succeed(std::make_unique<Protocol::UndoResponse>());
}

RequestApiHandlerBase::ResponsePtr GotoRecordPointApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* jump = TakeRequest<Protocol::GotoRecordPointRequest>(std::move(taken));
    if (jump == nullptr) {
        return Fail<Protocol::GotoRecordPointResponse>("ERROR: GotoRecordPointRequest Pointer conversion failed.");
    }
    std::shared_ptr<TimeTravelDebugManager> manager = debugger->timeTravelManager;
    if (!manager->JumpToRecordPoint(jump->arguments.recordPointId)) {
        return Fail<Protocol::GotoRecordPointResponse>("ERROR: GotoRecordPointRequest invalid event id");
    }
    return Succeed(std::make_unique<Protocol::GotoRecordPointResponse>());
}

RequestApiHandlerBase::ResponsePtr RecordPointsApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* list = TakeRequest<Protocol::RecordPointsRequest>(std::move(taken));
    if (list == nullptr) {
        return Fail<Protocol::RecordPointsResponse>("ERROR: RecordPointsRequest Pointer conversion failed.");
    }
    std::shared_ptr<TimeTravelDebugManager> manager = debugger->timeTravelManager;
    // Set before GetRecordPoints is called, so the list is read after this request's filters are
    // in place.
    manager->SetRecordPointFilters(list->arguments.filters);
    auto response = std::make_unique<Protocol::RecordPointsResponse>();
    response->recordPoints = manager->GetRecordPoints();
    return Succeed(std::move(response));
}

}  // namespace Dap

#pragma once

#include <string>

#include "debugger/TimeTravelDebugManager.h"
#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/ExecutionRequests.h"
#include "protocol/ExecutionResponses.h"

namespace Dap {

// A request that moves a replay by one work-stack key; it never runs the
// debuggee. The undo event that tells the client where it stands follows from
// the dispatcher.
template <typename Request, typename Response>
class WorkStackMoveApiHandler : public RequestApiHandlerBase {
public:
    WorkStackMoveApiHandler(std::shared_ptr<LLDBApiDebugger> owner, std::string requestClass, std::string key)
        : RequestApiHandlerBase(std::move(owner)), requestClass(std::move(requestClass)), key(std::move(key))
    {
    }

    ResponsePtr HandleRequest(RequestPtr taken) override
    {
        if (TakeRequest<Request>(std::move(taken)) == nullptr) {
            return Fail<Response>("ERROR: " + requestClass + " Pointer conversion failed.");
        }
        std::shared_ptr<TimeTravelDebugManager> manager = debugger->timeTravelManager;
        manager->SelectWorkStack(key, false);
        return Succeed(std::make_unique<Response>());
    }

private:
    std::string requestClass;
    std::string key;
};

// "reverseStepOver": one recorded stop back.
class ReverseStepOverApiHandler
    : public WorkStackMoveApiHandler<Protocol::ReverseStepOverRequest, Protocol::ReverseStepOverResponse> {
public:
    explicit ReverseStepOverApiHandler(std::shared_ptr<LLDBApiDebugger> owner)
        : WorkStackMoveApiHandler(std::move(owner), "ReverseStepOverRequest", "reverse step")
    {
    }
};

// "reverseContinue": back to the nearest earlier breakpoint stop.
class ReverseContinueApiHandler
    : public WorkStackMoveApiHandler<Protocol::ReverseContinueRequest, Protocol::ReverseContinueResponse> {
public:
    explicit ReverseContinueApiHandler(std::shared_ptr<LLDBApiDebugger> owner)
        : WorkStackMoveApiHandler(std::move(owner), "ReverseContinueRequest", "reverse breakpoint")
    {
    }
};

// "undo": undoEnable true starts a replay at the newest recorded stop; false
// ends it and makes the newest stop current again.
class UndoApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;
    ResponsePtr HandleRequest(RequestPtr taken) override;
};

// "gotoRecordPoint": jumps to a recorded stop by its id.
class GotoRecordPointApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;
    ResponsePtr HandleRequest(RequestPtr taken) override;
};

// "recordPoints": the recorded stops of the supported types, oldest first.
class RecordPointsApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;
    ResponsePtr HandleRequest(RequestPtr taken) override;
};

}  // namespace Dap

#pragma once

#include <memory>
#include <string>

#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "protocol/Events.h"

namespace Dap {

// Base of the short-lived handler of one request. A handler takes the request
// over, checks its class, does its work on the debugger and returns the
// completed response, or nothing when it sends the response itself later.
class RequestApiHandlerBase {
public:
    using RequestPtr = std::unique_ptr<Protocol::Request>;
    using ResponsePtr = std::unique_ptr<Protocol::Response>;

    explicit RequestApiHandlerBase(std::shared_ptr<LLDBApiDebugger> owner) : debugger(std::move(owner)) {}
    virtual ~RequestApiHandlerBase() = default;
    RequestApiHandlerBase(const RequestApiHandlerBase&) = delete;
    RequestApiHandlerBase& operator=(const RequestApiHandlerBase&) = delete;

    virtual ResponsePtr HandleRequest(RequestPtr taken) = 0;
    virtual ResponsePtr GenerateSuccessResponse() const { return nullptr; }

protected:
    // Keeps the request and gives it as its command's class, or null when it is of another class.
    template <typename Request>
    const Request* TakeRequest(RequestPtr taken)
    {
        request = std::move(taken);
        return dynamic_cast<const Request*>(request.get());
    }

    int RequestSeq() const { return request ? static_cast<int>(request->seq) : 0; }

    // "initialized": the client may now send its configuration requests.
    void SendInitializedEvent() const
    {
        Protocol::InitializedEvent initialized;
        initialized.seq = debugger->NextSeq();
        debugger->SendEvent(initialized);
    }

    template <typename Response>
    ResponsePtr Succeed(std::unique_ptr<Response> response) const
    {
        return debugger->CompleteSuccessResponse(response, RequestSeq());
    }

    template <typename Response>
    ResponsePtr Fail(const std::string& message) const
    {
        auto response = std::make_unique<Response>();
        return debugger->CompleteFailureResponse(response, message, RequestSeq());
    }

    std::shared_ptr<LLDBApiDebugger> debugger;
    RequestPtr request;
};

}  // namespace Dap

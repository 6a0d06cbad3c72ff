/*
 * Answers a source request from the disassembly manager: HandleRequest unwraps the request and
 * passes its sourceReference to GenerateSourceResponse, which looks the range up.
 */
#include "debugger/lldbapi/handler/SourceApiHandler.h"

#include "protocol/InspectionResponses.h"
#include "protocol/LifecycleRequests.h"

namespace Dap {

LLDBApiDebugger::ResponsePtr SourceApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* source = TakeRequest<Protocol::SourceRequest>(std::move(taken));
    if (source == nullptr) {
        return Fail<Protocol::SourceResponse>("ERROR: SourceRequest Pointer conversion failed.");
    }
    return GenerateSourceResponse(source->arguments.sourceReference);
}

LLDBApiDebugger::ResponsePtr SourceApiHandler::GenerateSourceResponse(int64_t sourceReference)
{
    auto response = std::make_unique<Protocol::SourceResponse>();
    if (const DisassembledRange* range = debugger->disassemblyManager.FindByReference(sourceReference)) {
        response->content = range->GetText();
    }
    // Set even when no range matched, so every answer names the disassembly type.
    response->mimeType = "text/x-lldb.disassembly";
    return Succeed(std::move(response));
}

}  // namespace Dap

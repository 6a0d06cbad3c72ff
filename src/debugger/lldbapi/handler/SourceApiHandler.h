#pragma once

#include <cstdint>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"

namespace Dap {

// "source": the text of a disassembled range by its sourceReference. An unknown
// reference is answered with empty content, not as a failure.
class SourceApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    ResponsePtr GenerateSourceResponse(int64_t sourceReference);
};

}  // namespace Dap

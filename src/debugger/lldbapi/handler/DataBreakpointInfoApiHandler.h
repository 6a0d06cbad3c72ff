#pragma once

#include <string>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"

namespace Dap {

// "dataBreakpointInfo": finds the variable the client points at (a name inside a
// variables reference) and answers the dataId of its memory ("address/size" in
// decimal) with its expression path as description.
class DataBreakpointInfoApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    ResponsePtr GenerateDataBreakpointInfoResponse(const std::string& dataId, const std::string& description);
};

}  // namespace Dap

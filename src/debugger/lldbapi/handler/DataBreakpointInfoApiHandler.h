#pragma once

#include <string>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"

namespace Dap {

// "dataBreakpointInfo": finds the variable the client points at (a name inside a
// variables reference) and answers the dataId of its memory ("address/size" in
// decimal) with its expression path as description; a variable the hardware cannot
// watch gets no dataId and a description that says why.
class DataBreakpointInfoApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    ResponsePtr DescribeWatchableMemory(lldb::SBValue value, const std::string& path);
    ResponsePtr GenerateDataBreakpointInfoResponse(const std::string& dataId, const std::string& description);
};

}  // namespace Dap

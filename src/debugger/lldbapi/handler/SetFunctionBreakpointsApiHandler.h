#pragma once

#include <vector>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/BreakpointArguments.h"

namespace Dap {

// "setFunctionBreakpoints": makes the function breakpoints of the session the requested ones.
class SetFunctionBreakpointsApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    void EditFunctionBreakpoints(const std::vector<Protocol::FunctionBreakpoint>& requested);
    ResponsePtr GenerateSetFunctionBreakpointsResponse();

    std::vector<Protocol::Breakpoint> breakpoints;
};

}  // namespace Dap

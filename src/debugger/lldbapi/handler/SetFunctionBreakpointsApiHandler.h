#pragma once

#include <vector>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/BreakpointArguments.h"

namespace Dap {

// "setFunctionBreakpoints": replaces all function breakpoints of the session by the requested ones.
class SetFunctionBreakpointsApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    void RemoveFunctionBreakpoints();
    void CreateFunctionBreakpoints(const std::vector<Protocol::FunctionBreakpoint>& requested);
    ResponsePtr GenerateSetFunctionBreakpointsResponse();

    std::vector<Protocol::Breakpoint> breakpoints;
};

}  // namespace Dap

#pragma once

#include <string>
#include <vector>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/BreakpointArguments.h"

namespace Dap {

// "setBreakpoints": makes the line breakpoints of one source file the requested ones.
class SetBreakpointsApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    void EditSourceBreakpoints(const std::vector<Protocol::SourceBreakpoint>& requested);
    ResponsePtr GenerateSetBreakpointsResponse();

    std::string sourcePath;
    std::vector<Protocol::Breakpoint> breakpoints;
};

}  // namespace Dap

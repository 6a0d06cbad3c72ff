#pragma once

#include <string>
#include <vector>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/BreakpointArguments.h"

namespace Dap {

// "setBreakpoints": replaces the line breakpoints of one source file by the requested ones.
class SetBreakpointsApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    void RemoveBreakpoints();
    void CreateSourceBreakpoints(const std::vector<Protocol::SourceBreakpoint>& requested);
    ResponsePtr GenerateSetBreakpointsResponse();

    std::string sourcePath;
    std::vector<Protocol::Breakpoint> breakpoints;
};

}  // namespace Dap

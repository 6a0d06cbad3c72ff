#pragma once

#include <vector>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/BreakpointArguments.h"

namespace Dap {

// "setInstructionBreakpoints": replaces all instruction breakpoints by breakpoints at the
// requested addresses.
class SetInstructionBreakpointsApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    void RemoveInstructionBreakpoints();
    void CreateInstructionBreakpoints(const std::vector<Protocol::InstructionBreakpoint>& requested);
    ResponsePtr GenerateSetInstructionBreakpointsResponse();

    std::vector<Protocol::Breakpoint> breakpoints;
};

}  // namespace Dap

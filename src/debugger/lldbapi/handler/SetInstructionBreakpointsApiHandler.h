/*
 * Header for the handler that answers a setInstructionBreakpoints request from a vector of
 * requested instruction breakpoints, keeping protocol breakpoint records between its private
 * steps.
 */
#pragma once

#include <vector>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/BreakpointArguments.h"

namespace Dap {

// "setInstructionBreakpoints": makes the instruction breakpoints breakpoints at the
// requested addresses.
class SetInstructionBreakpointsApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    void EditInstructionBreakpoints(const std::vector<Protocol::InstructionBreakpoint>& requested);
    ResponsePtr GenerateSetInstructionBreakpointsResponse();

    // Handler state, not a local: the response generator takes no arguments.
    std::vector<Protocol::Breakpoint> breakpoints;
};

}  // namespace Dap

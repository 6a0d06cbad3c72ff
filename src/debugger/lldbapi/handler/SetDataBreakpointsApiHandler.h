#pragma once

#include <string>
#include <vector>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/BreakpointArguments.h"

namespace Dap {

// "setDataBreakpoints": deletes every watchpoint of the target and sets one per requested
// dataId ("address/size" in decimal, as dataBreakpointInfo gives it).
class SetDataBreakpointsApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    void RemoveDataBreakpoints();
    void CreateDataBreakpoints(const std::vector<Protocol::DataBreakpoint>& requested);
    void CreateDataBreakpoint(const Protocol::DataBreakpoint& entry);
    void GenerateFailureBreakpointResult(Protocol::Breakpoint& entry, const std::string& message);
    ResponsePtr GenerateSetDataBreakpointsResponse();

    std::vector<Protocol::Breakpoint> breakpoints;
};

}  // namespace Dap

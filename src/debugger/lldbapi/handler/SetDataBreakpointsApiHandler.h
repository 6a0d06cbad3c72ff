#pragma once

#include <string>
#include <utility>
#include <vector>

#include "debugger/lldbapi/WatchedMemory.h"
#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/BreakpointArguments.h"

namespace Dap {

// "setDataBreakpoints": deletes every watchpoint of the target and sets one per requested
// dataId ("address/size" in decimal, as dataBreakpointInfo gives it). An entry that names
// no address, more memory than the hardware watches, or memory an earlier entry watches
// is answered unverified without asking LLDB.
class SetDataBreakpointsApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    void RemoveDataBreakpoints();
    void CreateDataBreakpoints(const std::vector<Protocol::DataBreakpoint>& requested);
    void CreateDataBreakpoint(const Protocol::DataBreakpoint& entry);
    bool ReadEntry(const Protocol::DataBreakpoint& entry, WatchedMemory& memory, std::string& error) const;
    void GenerateFailureBreakpointResult(Protocol::Breakpoint& entry, const std::string& message);
    ResponsePtr GenerateSetDataBreakpointsResponse();

    std::vector<Protocol::Breakpoint> breakpoints;
    WatchCapacity capacity;
    // The memory of each watchpoint this request set, with its id.
    std::vector<std::pair<WatchedMemory, int32_t>> watched;
};

}  // namespace Dap

#pragma once

#include <string>
#include <vector>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/BreakpointRecords.h"

namespace Dap {

// "setExceptionBreakpoints": replaces all exception breakpoints by one LLDB
// breakpoint per requested filter, "catch" (where a C++ exception is caught) or
// "throw" (where one is thrown), made on the C++ runtime's functions by name.
class SetExceptionBreakpointsApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    static bool CheckExceptionFilters(const std::vector<std::string>& filters);
    void RemoveExceptionBreakpoints();
    void CreateExceptionBreakpoints(const std::vector<std::string>& filters);
    ResponsePtr GenerateSetExceptionBreakpointsResponse();

    std::vector<Protocol::Breakpoint> breakpoints;
};

}  // namespace Dap

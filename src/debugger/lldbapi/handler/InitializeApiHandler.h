#pragma once

#include <string>
#include <vector>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/CapabilitiesRecords.h"
#include "protocol/LifecycleRequests.h"

namespace Dap {

// "initialize": takes the client's conventions into the settings, marks the
// debugger initialised, starts the LLDB event listener and answers with the
// adapter's capabilities.
class InitializeApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;
    ResponsePtr GenerateSuccessResponse() const override;

private:
    void ApplyInitializeArguments(const Protocol::InitializeRequest& initialize);
    void CheckAdapterLanguage(const std::string& adapterId);
    Protocol::Capabilities GenCapabilities() const;
    std::vector<Protocol::ExceptionBreakpointsFilter> GenExceptionBreakpointFilters() const;
};

}  // namespace Dap

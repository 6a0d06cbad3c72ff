#pragma once

#include <cstdint>
#include <vector>

#include "debugger/lldbapi/VariableReferenceStore.h"
#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/InspectionRecords.h"

namespace Dap {

// "scopes": the variable scopes of a frame that the stack trace named, each with
// a reference that the variables request resolves.
class ScopesApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    Protocol::Scope CreateScope(ReferenceKind kind);
    ResponsePtr GenerateScopesResponse(std::vector<Protocol::Scope> scopes);

    int64_t frameId = -1;
    lldb::SBFrame frame;
};

}  // namespace Dap

#pragma once

#include <cstdint>
#include <string>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"

namespace Dap {

// "evaluate": a name of the frame's variables, a path through one's children, or
// else an expression for LLDB, answered with its text, type, address and, when it
// has children, a reference through which the client expands it.
class EvaluateApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    lldb::SBFrame FindFrame(const std::optional<int64_t>& frameId) const;
    lldb::SBValue FindValue(const std::string& expression);
    int32_t KeepResultReference(lldb::SBValue value, const std::string& expression);
    ResponsePtr GenerateValueEvaluateResponse(lldb::SBValue value, const std::string& expression,
        const std::string& text);
    ResponsePtr GenerateContainerEvaluateResponse(lldb::SBValue value, const std::string& expression);

    // The frame the expression is evaluated in.
    lldb::SBFrame frame;
};

}  // namespace Dap

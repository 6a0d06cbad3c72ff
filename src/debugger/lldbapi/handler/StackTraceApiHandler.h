#pragma once

#include <cstdint>
#include <vector>

#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/InspectionRecords.h"

namespace Dap {

// "stackTrace": a window of one thread's frames, each with an id that stays the
// same while the debuggee is stopped, and the thread's total frame count.
class StackTraceApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    void CreateStackFrame(lldb::SBFrame frame, int64_t frameId);
    ResponsePtr GenerateStackTraceResponse(uint32_t totalFrames);

    std::vector<Protocol::StackFrame> frames;
};

}  // namespace Dap

#include "debugger/lldbapi/RunRequests.h"

#include <utility>

#include "common/Log.h"

namespace Dap {

lldb::SBError RunRequests::Resume(Request resumed, const Call& resume)
{
    std::lock_guard<std::mutex> lock(mutex);
    const Request asked = std::exchange(request, resumed);
    const bool heard = std::exchange(resumeHeard, false);
    lldb::SBError error = resume();
    if (error.Fail()) {
        request = asked;
        resumeHeard = heard;
    }
    return error;
}

lldb::SBError RunRequests::Pause(const Call& stop)
{
    std::lock_guard<std::mutex> lock(mutex);
    const Request asked = std::exchange(request, Request::PAUSE);
    lldb::SBError error = stop();
    if (error.Fail() && !resumeHeard) {
        LOGI("The pause waits for LLDB's running event: ", error.GetCString() != nullptr ? error.GetCString() : "");
        pauseWaiting = true;
        return lldb::SBError();
    }
    if (error.Fail()) {
        request = asked;
    }
    return error;
}

void RunRequests::OnRunning(const Call& stop)
{
    std::lock_guard<std::mutex> lock(mutex);
    resumeHeard = true;
    if (std::exchange(pauseWaiting, false)) {
        lldb::SBError error = stop();
        if (error.Fail()) {
            LOGE("failed to pause: ", error.GetCString() != nullptr ? error.GetCString() : "");
        }
    }
}

RunRequests::Request RunRequests::Current()
{
    std::lock_guard<std::mutex> lock(mutex);
    return request;
}

void RunRequests::Answered(Request answered)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (request == answered) {
        request = Request::NONE;
        resumeHeard = true;
        pauseWaiting = false;
    }
}

}  // namespace Dap

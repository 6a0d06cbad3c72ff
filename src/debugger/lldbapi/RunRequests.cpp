/*
 * Every member takes the one mutex, so message-thread requests and listener events see request,
 * resumeHeard and pauseWaiting together. Resume marks the resume unheard until OnRunning, a Pause
 * in that window waits for OnRunning to send it, and Answered resets all three state values once a
 * stop answers the current request.
 */
#include "debugger/lldbapi/RunRequests.h"

#include <utility>

#include "common/Log.h"

namespace Dap {

lldb::SBError RunRequests::Resume(Request resumed, const Call& resume)
{
    std::lock_guard<std::mutex> lock(mutex);
    const Request asked = std::exchange(request, resumed);
    const bool heard = std::exchange(resumeHeard, false);
    // The lock is held across the call, so OnRunning for this resume waits until both fields are
    // set; a refused resume puts both back.
    lldb::SBError error = resume();
    if (error.Fail()) {
        request = asked;
        resumeHeard = heard;
    }
    return error;
}

void RunRequests::Pause(lldb::SBProcess process)
{
    std::lock_guard<std::mutex> lock(mutex);
    request = Request::PAUSE;
    if (!resumeHeard) {
        LOGI("The pause waits for LLDB's running event.");
        pauseWaiting = true;
        return;
    }
    process.SendAsyncInterrupt();
}

void RunRequests::OnRunning(lldb::SBProcess process)
{
    std::lock_guard<std::mutex> lock(mutex);
    resumeHeard = true;
    if (std::exchange(pauseWaiting, false)) {
        process.SendAsyncInterrupt();
    }
}

void RunRequests::OnRestarted(lldb::SBProcess process)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Before the resume is heard, the pause still waits in pauseWaiting for OnRunning.
    if (request == Request::PAUSE && resumeHeard) {
        LOGI("The pause is sent again: LLDB resumed the debuggee by itself.");
        process.SendAsyncInterrupt();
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
        // A later Pause then interrupts at once.
        resumeHeard = true;
        pauseWaiting = false;
    }
}

}  // namespace Dap

#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <functional>
#include <mutex>

namespace Dap {

// What the client last asked the debuggee to do, shared by the message thread,
// which asks LLDB, and the listener thread, which reports what LLDB did. LLDB's
// own stop data cannot always tell whose stop it is (a pause that meets one of a
// step's internal breakpoints is still the user's pause), and LLDB refuses to stop
// a debuggee whose resume it has not made public yet, although the client was
// already told that it runs.
class RunRequests {
public:
    enum class Request : int32_t { NONE, RESUME, STEP, PAUSE };
    using Call = std::function<lldb::SBError()>;

    // Message thread: the request and LLDB's resume call; a refused resume changes nothing.
    lldb::SBError Resume(Request request, const Call& resume);
    // Message thread: LLDB's stop call. Refused only because LLDB has not yet made the
    // resume public, the pause is accepted and carried out once it has (OnRunning).
    lldb::SBError Pause(const Call& stop);

    // Listener thread, on LLDB's running event.
    void OnRunning(const Call& stop);
    // Listener thread: the request a stop answers; Answered clears it unless a new one came since.
    Request Current();
    void Answered(Request request);

private:
    std::mutex mutex;
    Request request = Request::NONE;
    bool resumeHeard = true;
    bool pauseWaiting = false;
};

}  // namespace Dap

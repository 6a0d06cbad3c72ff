#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <functional>
#include <mutex>

namespace Dap {

// What the client last asked the debuggee to do, shared by the message thread,
// which asks LLDB, and the listener thread, which reports what LLDB did. LLDB's
// own stop data cannot always tell whose stop it is (a pause that meets one of a
// step's internal breakpoints is still the user's pause).
//
// A pause asks LLDB to interrupt the debuggee and never waits for the stop, which
// the listener reports. LLDB's waiting stop call cannot be used: when the debuggee
// has just stopped by itself and the listener has not yet taken that stop, the call
// takes the process's events away from the listener and waits 20 s for a second
// stop that never comes, holding the lock of LLDB's API that the listener needs;
// the stop the listener takes meanwhile leaves LLDB believing that the debuggee
// runs, and nothing can resume or inspect it any more. LLDB ignores an interrupt
// while it holds the debuggee stopped, which is right when that stop is on its way
// to the listener, but not when the debuggee is about to run again: a resume LLDB
// has not made public yet, or a stop it resumes by itself (a breakpoint whose
// condition is false). The interrupt is sent again once LLDB runs.
class RunRequests {
public:
    enum class Request : int32_t { NONE, RESUME, STEP, PAUSE };
    using Call = std::function<lldb::SBError()>;

    // Message thread: the request and LLDB's resume call; a refused resume changes nothing.
    lldb::SBError Resume(Request request, const Call& resume);
    // Message thread: interrupts the process, at once or once LLDB has made the resume public.
    void Pause(lldb::SBProcess process);

    // Listener thread, on LLDB's running event.
    void OnRunning(lldb::SBProcess process);
    // Listener thread, on a stop that LLDB resumed by itself.
    void OnRestarted(lldb::SBProcess process);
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

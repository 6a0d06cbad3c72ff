#pragma once

#include <lldb/API/LLDB.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "debugger/lldbapi/ToldThreadStops.h"
#include "protocol/EnumNames.h"
#include "protocol/Events.h"

namespace Dap {

class LLDBApiDebugger;

// Turns the asynchronous events of the LLDB debugger into DAP events on a
// detached thread of its own: state changes of the process become "stopped",
// "continued", "exited" and "terminated". Each reported stop is recorded by the
// time-travel manager before its event goes out, so that the client's
// inspection requests that follow the event find the stop's record node.
class LLDBApiEventHandler {
public:
    explicit LLDBApiEventHandler(std::shared_ptr<LLDBApiDebugger> owner);

    // Starts the listener thread; false with ErrorMessage() set when it cannot.
    bool StartListener();
    void StopListener();
    // Stops the listener and waits, within the bound, until no listener thread is in
    // LLDB any more: LLDB runs a taken event's actions (breakpoint conditions among
    // them) inside the call that waits for events, which must not overlap the
    // debugger's destruction. False when one still is at the bound.
    bool StopListenerAndWait(std::chrono::milliseconds bound);
    // While the returned lock is held, no event is being handled.
    std::unique_lock<std::mutex> HoldEvents() { return std::unique_lock<std::mutex>(handlingMutex); }
    // The launched program could not start: the listener stops as after an exit, so
    // that "initialize" can start it again, and the client is told of the end.
    void EndWithoutProgram();
    // The session ends: a stop that LLDB reports from now on is not told to the client.
    void EndStopReports() { stopsReported = false; }
    void SendTerminatedEvent(bool restart);
    // Why the last StartListener failed; read on the message thread only.
    const std::string& ErrorMessage() const { return errorMessage; }

    // Readers of LLDB's description texts of breakpoints and watchpoints.
    static BreakpointType GetBreakpointClass(const std::string& description);
    static std::optional<Protocol::DataBreakpointAccessType> GetWatchpointAccessType(const std::string& description);
    static std::string GetTextBetween(const std::string& text, const std::string& start, const std::string& end);

private:
    bool ListenForTargetEvents();
    bool InitSBListener(lldb::SBListener& listener);
    // The thread body of one run of the listener; it ends when a later run has begun.
    void ListenEvent(uint64_t run);
    static bool AnnouncesModules(const lldb::SBEvent& event);
    bool WaitRequestsOut(std::unique_lock<std::timed_mutex>& lock, uint64_t run);
    void HandleProcessEvent(const lldb::SBEvent& event);
    void HandleProcessStateChangedEvent(const lldb::SBEvent& event);
    void HandleStoppedEvent(const lldb::SBEvent& event);
    // Fills the reason, description and breakpoint ids; false for a new thread's trap,
    // which is LLDB's business and resumed.
    bool DescribeStop(lldb::SBThread& thread, const lldb::SBEvent& event, RunRequests::Request request,
        Protocol::StoppedEventBody& body);
    int64_t ShownThreadId(lldb::SBProcess& process, lldb::SBThread& thread,
        Protocol::StoppedReason reason);
    // Adds an event for each thread besides the described one that stopped with a reason of its own.
    void AddOtherThreadStops(lldb::SBProcess& process, lldb::SBThread& described, const lldb::SBEvent& event,
        RunRequests::Request request, std::vector<Protocol::StoppedEvent>& stops);
    // The first event is the stop's: its record is made before any event goes out.
    void SendStoppedEvents(const std::vector<Protocol::StoppedEvent>& stops);
    // Reads what LLDB holds of the debuggee's output of the category and sends it on.
    void SendProcessOutput(const lldb::SBProcess& process, Protocol::OutputCategory category);
    void SendLastProcessOutput(const lldb::SBProcess& process);
    void SendOutputEvent(Protocol::OutputCategory category, std::string text);
    // LLDB's own error reports: those of a stop go to the client before it, the others to the log.
    bool ListenForErrorReports(lldb::SBListener& listener);
    static bool IsErrorReport(const lldb::SBEvent& event);
    void SendErrorReportsOfStop();
    static void LogErrorReport(const lldb::SBEvent& event);
    void SendContinuedEvent();
    int64_t ResumedThreadId(lldb::SBProcess& process);
    void SendExitedEvent(const lldb::SBEvent& event);
    void SelectStoppedThread(RunRequests::Request request);
    static std::string GetStopDescription(lldb::SBThread& thread);
    static std::string GetSignalDescription(lldb::SBThread& thread, const lldb::SBEvent& event);
    Protocol::StoppedReason GetBreakpointStopReason(int32_t breakpointId);
    // Breakpoints, watchpoints and modules: what LLDB adds or removes outside the
    // breakpoint requests is reported and recorded in the debugger's id maps, and
    // where LLDB places the client's breakpoints.
    void HandleBreakpointEvent(const lldb::SBEvent& event);
    void HandleWatchpointEvent(const lldb::SBEvent& event);
    void HandleTargetEvent(const lldb::SBEvent& event);
    void ReportBreakpoint(lldb::SBBreakpoint& breakpoint, Protocol::EventReason reason);
    void RecordBreakpoint(BreakpointType breakpointClass, const std::string& path, const std::string& name,
        int32_t id, const std::string& instructionReference);
    void ForgetBreakpoint(BreakpointType breakpointClass, int32_t id);
    void ReportPlacement(lldb::SBBreakpoint& breakpoint);
    void ReportWatchpoint(lldb::SBWatchpoint& watchpoint, Protocol::EventReason reason);
    void OnModulesLoaded(const lldb::SBEvent& event);
    void CreateBreakpointFromSB(lldb::SBBreakpoint& breakpoint, Protocol::BreakpointEventBody& body);
    void CreateBreakpointFromWatchpoint(lldb::SBWatchpoint& watchpoint, Protocol::BreakpointEventBody& body);
    void GetModuleLoadedText(lldb::SBModule& module, std::string& text);

    std::atomic<bool> isRunning{false};
    std::atomic<bool> stopsReported{true};
    std::atomic<uint64_t> runs{0};  // runs of the listener thread started so far
    bool listensForTargetEvents = false;  // message thread only
    std::mutex handlingMutex;  // held by the listener thread while it handles an event
    lldb::SBBroadcaster wake{"ferrand.listener.wake"};
    std::mutex threadsMutex;
    std::condition_variable threadsEnded;
    int liveThreads = 0;  // listener threads not yet ended, under threadsMutex
    int32_t lastThreadIndexId = -1;  // listener thread only
    ToldThreadStops toldStops;  // listener thread only
    // Whether the client was told of a stop, or of the start, since its last "continued";
    // listener thread only.
    bool stopToldSinceContinued = true;
    std::string errorMessage;
    std::shared_ptr<LLDBApiDebugger> debugger;
    // The start of a multi-byte character that the last read of each stream cut off;
    // listener thread only.
    std::string carriedStdout;
    std::string carriedStderr;
};

}  // namespace Dap

/*
 * Fixture for breakpoint tests run in-process against a real LLDB-API debugger. SetUp builds the
 * debugger through the factory and routes its messages to a shared event recorder. Prepare
 * initializes and launches, and Run, Continue and the request helpers follow. Every request goes
 * through the template Run, which numbers it and holds the debugger's request mutex as the
 * dispatcher would; Call and Succeeded differ only in what they make of the response. Reads of the
 * debugger's records take the matching mutex.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "breakpoints/EventRecorder.h"
#include "common/DebugOption.h"
#include "debugger/DebuggerFactory.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "protocol/BreakpointRequests.h"
#include "protocol/BreakpointResponses.h"
#include "protocol/ExecutionRequests.h"
#include "protocol/LifecycleRequests.h"
#include "protocol/LifecycleResponses.h"

namespace Dap::Test {

// The line of the debuggee's source marked "// BREAK <marker>", counted from 1.
inline int64_t LineOf(const std::string& marker)
{
    // DEBUGGEE_BREAKPOINTS_SOURCE is a path macro; a file that cannot be opened reads as no lines
    // and ends in the failure below.
    std::ifstream source(DEBUGGEE_BREAKPOINTS_SOURCE);
    std::string text;
    for (int64_t line = 1; std::getline(source, text); ++line) {
        if (text.ends_with("// BREAK " + marker)) {
            return line;
        }
    }
    ADD_FAILURE() << "no line marked " << marker;
    // 0 is no line of the file, and the test has already been marked as failed.
    return 0;
}

// A real LLDB debugger made by the factory with an event recorder as its session,
// debugging the breakpoints debuggee; the test plays the message thread and calls
// the request operations directly.
class BreakpointFixture : public testing::Test {
protected:
    using Operation = LLDBApiDebugger::ResponsePtr (LLDBApiDebugger::*)(LLDBApiDebugger::RequestPtr);

    void SetUp() override
    {
        DebugOption option;
        option.debuggerType = DebugOption::DEBUGGER_LLDB_API;
        // dynamic_pointer_cast yields null when the factory makes another kind of debugger, and
        // SetUp then stops.
        debugger = std::dynamic_pointer_cast<LLDBApiDebugger>(CreateDebugger(option));
        ASSERT_TRUE(debugger);
        debugger->messageHandler = recorder;
    }

    void TearDown() override
    {
        // Disconnects only a debugger that reports itself initialized, so tests that never called
        // Prepare skip this step.
        if (debugger && debugger->initialized) {
            Call<Protocol::DisconnectResponse>(&LLDBApiDebugger::Disconnect,
                std::make_unique<Protocol::DisconnectRequest>());
        }
    }

    // Initialize and launch: the target exists afterwards, the process not yet.
    void Prepare(bool linesStartAt1 = true)
    {
        auto initialize = std::make_unique<Protocol::InitializeRequest>();
        initialize->arguments.adapterID = "ferrand-test";
        // Lets a test choose whether lines count from 0 or from 1.
        initialize->arguments.linesStartAt1 = linesStartAt1;
        ASSERT_TRUE(Succeeded(&LLDBApiDebugger::Initialize, std::move(initialize)));
        auto launch = std::make_unique<Protocol::LaunchRequest>();
        launch->arguments.program = DEBUGGEE_BREAKPOINTS;
        ASSERT_TRUE(Succeeded(&LLDBApiDebugger::Launch, std::move(launch)));
    }

    // Starts the process; it runs until its first stop.
    void Run()
    {
        ASSERT_TRUE(Succeeded(&LLDBApiDebugger::ConfigurationDone, std::make_unique<Protocol::ConfigurationDoneRequest>()));
    }

    void Continue()
    {
        ASSERT_TRUE(Succeeded(&LLDBApiDebugger::Continue, std::make_unique<Protocol::ContinueRequest>()));
    }

    std::shared_ptr<const Protocol::StoppedEvent> NextStop() { return recorder->Take<Protocol::StoppedEvent>(); }

    template <typename Response, typename Request>
    std::unique_ptr<Response> Call(Operation operation, std::unique_ptr<Request> request)
    {
        LLDBApiDebugger::ResponsePtr response = Run(operation, std::move(request));
        if (dynamic_cast<Response*>(response.get()) == nullptr) {
            return nullptr;
        }
        // Ownership passes to the typed pointer only after dynamic_cast has confirmed the type;
        // otherwise the response is freed and null is returned.
        return std::unique_ptr<Response>(static_cast<Response*>(response.release()));
    }

    template <typename Request>
    bool Succeeded(Operation operation, std::unique_ptr<Request> request)
    {
        LLDBApiDebugger::ResponsePtr response = Run(operation, std::move(request));
        // A null response counts as a failure.
        return response && response->success;
    }

    // Runs the request as the dispatcher does: the listener reads no new module meanwhile.
    template <typename Request>
    LLDBApiDebugger::ResponsePtr Run(Operation operation, std::unique_ptr<Request> request)
    {
        // Sequence numbers start at 1 and grow by one with each request.
        request->seq = nextSeq++;
        // The lock is released when the operation returns, before the response goes back to the
        // test.
        std::lock_guard<std::timed_mutex> running(debugger->requestMutex);
        return ((*debugger).*operation)(std::move(request));
    }

    std::unique_ptr<Protocol::SetExceptionBreakpointsResponse> SetExceptionBreakpoints(
        const std::vector<std::string>& filters)
    {
        auto request = std::make_unique<Protocol::SetExceptionBreakpointsRequest>();
        request->arguments.filters = filters;
        return Call<Protocol::SetExceptionBreakpointsResponse>(&LLDBApiDebugger::SetExceptionBreakpoints,
            std::move(request));
    }

    std::set<int> RecordedExceptionBreakpoints()
    {
        std::lock_guard<std::mutex> lock(debugger->exceptionBreakpointMutex);
        // Returns a copy taken under the lock, so the caller can use it while the listener keeps
        // writing.
        return debugger->exceptionBreakpoints;
    }

    std::unique_ptr<Protocol::SetBreakpointsResponse> SetBreakpoints(const std::string& path,
        const std::vector<Protocol::SourceBreakpoint>& breakpoints)
    {
        auto request = std::make_unique<Protocol::SetBreakpointsRequest>();
        request->arguments.source.path = path;
        request->arguments.breakpoints = breakpoints;
        return Call<Protocol::SetBreakpointsResponse>(&LLDBApiDebugger::SetBreakpoints, std::move(request));
    }

    // Breakpoints at the marked lines of the debuggee's source.
    std::unique_ptr<Protocol::SetBreakpointsResponse> SetBreakpointsAt(const std::vector<std::string>& markers)
    {
        std::vector<Protocol::SourceBreakpoint> breakpoints;
        for (const std::string& marker : markers) {
            // Only the line is set; every other field of the source breakpoint keeps its default.
            breakpoints.push_back({.line = LineOf(marker)});
        }
        return SetBreakpoints(DEBUGGEE_BREAKPOINTS_SOURCE, breakpoints);
    }

    // Frame 0 of the process's selected thread.
    lldb::SBFrame TopFrame() { return debugger->sbTarget.GetProcess().GetSelectedThread().GetFrameAtIndex(0); }
    int64_t StopLine() { return TopFrame().GetLineEntry().GetLine(); }
    int64_t Local(const std::string& name) { return TopFrame().FindVariable(name.c_str()).GetValueAsSigned(); }

    std::shared_ptr<EventRecorder> recorder = std::make_shared<EventRecorder>();
    std::shared_ptr<LLDBApiDebugger> debugger;
    uint32_t nextSeq = 1;
};

}  // namespace Dap::Test

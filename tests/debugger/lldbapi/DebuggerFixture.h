/*
 * A gtest base that builds a real debugger through the factory, casts it to the LLDB API kind and
 * gives it a recording handler, so each test acts as the client. Send stamps each request with the
 * next sequence number and passes it straight to OnDapRequest. ResponseTo waits on the handler for
 * the response whose request_seq matches, and Call joins the two. TearDown sends a disconnect only
 * once the debugger reports itself initialized. The other helpers build initialize, launch and
 * per-thread requests, and read a file into a string.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "debugger/DebuggerFactory.h"
#include "debugger/lldbapi/RecordingHandler.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "protocol/ExecutionRequests.h"
#include "protocol/InspectionRequests.h"
#include "support/TempDir.h"

namespace Dap::Test {

// A real LLDB debugger made by the factory, with a recording handler as its
// session; the test plays the message thread.
class DebuggerFixture : public testing::Test {
protected:
    void SetUp() override
    {
        DebugOption option;
        option.debuggerType = DebugOption::DEBUGGER_LLDB_API;
        // dynamic_pointer_cast yields null if the factory made another kind of debugger, and the
        // assertion then ends SetUp before the handler is set.
        debugger = std::dynamic_pointer_cast<LLDBApiDebugger>(CreateDebugger(option));
        ASSERT_TRUE(debugger);
        // Set before any request is sent, so every response and event lands in the handler for
        // WaitFor to find.
        debugger->messageHandler = handler;
    }

    // Ends a debuggee that is still running.
    void TearDown() override
    {
        if (debugger && debugger->initialized) {
            Send(std::make_unique<Protocol::DisconnectRequest>());
        }
    }

    template <typename Request>
    int Send(std::unique_ptr<Request> request)
    {
        request->seq = nextSeq++;
        // Taken before the move on the next line, since request is empty afterwards; callers match
        // request_seq against this value.
        int seq = static_cast<int>(request->seq);
        debugger->OnDapRequest(std::move(request));
        return seq;
    }

    template <typename Response>
    std::shared_ptr<const Response> ResponseTo(int seq)
    {
        // Blocks in the handler until a Response with this request_seq is recorded; the int cast
        // matches the value Send returned.
        return handler->WaitFor<Response>([seq](const Response& r) { return static_cast<int>(r.request_seq) == seq; });
    }

    template <typename Response, typename Request>
    std::shared_ptr<const Response> Call(std::unique_ptr<Request> request)
    {
        return ResponseTo<Response>(Send(std::move(request)));
    }

    std::shared_ptr<const Protocol::InitializeResponse> Initialize(bool runInTerminal = false)
    {
        auto request = std::make_unique<Protocol::InitializeRequest>();
        request->arguments.adapterID = "ferrand-test";
        // Off by default, so the client claims runInTerminal support only in tests that pass true.
        request->arguments.supportsRunInTerminalRequest = runInTerminal;
        return Call<Protocol::InitializeResponse>(std::move(request));
    }

    std::unique_ptr<Protocol::LaunchRequest> LaunchOf(const std::string& program, std::vector<std::string> args)
    {
        auto request = std::make_unique<Protocol::LaunchRequest>();
        request->arguments.program = program;
        request->arguments.args = std::move(args);
        return request;
    }

    // The next stopped event after the messages seen so far.
    std::shared_ptr<const Protocol::StoppedEvent> NextStop(size_t from)
    {
        return handler->WaitFor<Protocol::StoppedEvent>(nullptr, from);
    }

    template <typename Request>
    std::unique_ptr<Request> OnThread(int64_t threadId)
    {
        auto request = std::make_unique<Request>();
        request->arguments.threadId = threadId;
        return request;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        std::ostringstream text;
        // A path that cannot be opened inserts no characters, so the result is an empty string
        // rather than an exception.
        text << in.rdbuf();
        return text.str();
    }

    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    std::shared_ptr<LLDBApiDebugger> debugger;
    TempDir dir;
    // Starts at 1 and grows by one per Send, so sequence numbers are unique within one test.
    uint32_t nextSeq = 1;
};

}  // namespace Dap::Test

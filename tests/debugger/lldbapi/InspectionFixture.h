#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "debugger/DebuggerFactory.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "protocol/ExecutionRequests.h"
#include "protocol/ExecutionResponses.h"
#include "protocol/InspectionRequests.h"
#include "protocol/InspectionResponses.h"
#include "support/SourceMarkers.h"
#include "support/TempDir.h"

namespace Dap::Test {

// A real LLDB debugger made by the factory, stopped in the inspection debuggee at
// a marker line by an LLDB breakpoint. LLDB runs synchronously here, so launches,
// steps and continues return once the debuggee has stopped again; requests go
// through the debugger's command map as the dispatcher sends them.
class InspectionFixture : public testing::Test {
protected:
    static constexpr const char* SERVER_ANSWER_WAIT = "60";

    void SetUp() override
    {
        DebugOption option;
        option.debuggerType = DebugOption::DEBUGGER_LLDB_API;
        debugger = std::dynamic_pointer_cast<LLDBApiDebugger>(CreateDebugger(option));
        ASSERT_TRUE(debugger);
        debugger->sbDebugger.SetAsync(false);
        // LLDB gives the server it starts max(packet timeout, 6 s) to answer its first
        // packet, which a busy machine can exceed; a server that never answers still
        // fails the launch.
        const lldb::SBError waitSet = lldb::SBDebugger::SetInternalVariable(
            "plugin.process.gdb-remote.packet-timeout", SERVER_ANSWER_WAIT, debugger->sbDebugger.GetInstanceName());
        ASSERT_TRUE(waitSet.Success()) << waitSet.GetCString();
        debugger->sbTarget = debugger->sbDebugger.CreateTarget(Program());
        ASSERT_TRUE(debugger->sbTarget.IsValid());
        ASSERT_TRUE(StopAt(StopMarker()));
        threadId = debugger->sbTarget.GetProcess().GetSelectedThread().GetIndexID();
    }

    // The marker of the line where the debuggee is stopped first.
    virtual std::string StopMarker() const { return "BREAK inspect"; }
    // The test program debugged and its source.
    virtual const char* Program() const { return DEBUGGEE_INSPECTION; }
    virtual const char* Source() const { return DEBUGGEE_INSPECTION_SOURCE; }
    // What the test program is given on its command line.
    virtual std::vector<std::string> Arguments() const { return {}; }

    void TearDown() override
    {
        if (debugger) {
            debugger->sbTarget.GetProcess().Kill();
            lldb::SBDebugger::Destroy(debugger->sbDebugger);
            // The debugger and its time-travel manager own each other for the process's life.
            debugger->timeTravelManager.reset();
        }
    }

    uint32_t LineOf(const std::string& marker) const
    {
        return static_cast<uint32_t>(LineOfMarker(Source(), marker));
    }

    // Launches the debuggee up to a breakpoint at the marker line; LLDB's reason when
    // it is not stopped there.
    testing::AssertionResult StopAt(const std::string& marker)
    {
        debugger->sbTarget.BreakpointCreateByLocation(Source(), LineOf(marker));
        const std::vector<std::string> arguments = Arguments();
        std::vector<const char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        argv.push_back(nullptr);
        lldb::SBLaunchInfo info(argv.data());
        info.SetWorkingDirectory(dir.Path().c_str());
        lldb::SBError error;
        debugger->sbTarget.Launch(info, error);
        if (error.Fail()) {
            return testing::AssertionFailure() << "the launch failed: " << error.GetCString();
        }
        const lldb::StateType state = debugger->sbTarget.GetProcess().GetState();
        if (state != lldb::eStateStopped) {
            return testing::AssertionFailure() << "after the launch the debuggee is "
                                               << lldb::SBDebugger::StateAsCString(state);
        }
        return testing::AssertionSuccess();
    }

    // Resumes through the continue request up to a breakpoint at the marker line.
    bool ContinueTo(const std::string& marker)
    {
        debugger->sbTarget.BreakpointCreateByLocation(Source(), LineOf(marker));
        auto response = Call<Protocol::ContinueResponse>(std::make_unique<Protocol::ContinueRequest>());
        return response && response->success && CurrentLine() == LineOf(marker);
    }

    uint32_t CurrentLine()
    {
        return debugger->sbTarget.GetProcess().GetSelectedThread().GetFrameAtIndex(0).GetLineEntry().GetLine();
    }

    template <typename Response, typename Request>
    std::unique_ptr<Response> Call(std::unique_ptr<Request> request)
    {
        request->seq = nextSeq++;
        const uint32_t seq = request->seq;
        const std::string command = request->command;
        LLDBApiDebugger::ResponsePtr response = debugger->requestHandlers.at(command)(std::move(request));
        // No listener runs here: a resume has returned with the debuggee stopped
        // again, which the listener would report.
        if (debugger->debuggeeState == Debugger::DEBUGGEE_RUNNING &&
            debugger->sbTarget.GetProcess().GetState() == lldb::eStateStopped) {
            debugger->debuggeeState = Debugger::DEBUGGEE_STOPPED;
        }
        auto* typed = dynamic_cast<Response*>(response.get());
        EXPECT_NE(typed, nullptr) << command;
        if (typed == nullptr) {
            return nullptr;
        }
        EXPECT_EQ(typed->request_seq, seq);
        response.release();
        return std::unique_ptr<Response>(typed);
    }

    std::unique_ptr<Protocol::StackTraceResponse> StackTrace(std::optional<int64_t> startFrame = std::nullopt,
        std::optional<int64_t> levels = std::nullopt)
    {
        auto request = std::make_unique<Protocol::StackTraceRequest>();
        request->arguments.threadId = threadId;
        request->arguments.startFrame = startFrame;
        request->arguments.levels = levels;
        return Call<Protocol::StackTraceResponse>(std::move(request));
    }

    std::unique_ptr<Protocol::ScopesResponse> Scopes(int64_t frameId)
    {
        auto request = std::make_unique<Protocol::ScopesRequest>();
        request->arguments.frameId = frameId;
        return Call<Protocol::ScopesResponse>(std::move(request));
    }

    std::unique_ptr<Protocol::VariablesResponse> Variables(int64_t reference,
        std::optional<int64_t> start = std::nullopt, std::optional<int64_t> count = std::nullopt)
    {
        auto request = std::make_unique<Protocol::VariablesRequest>();
        request->arguments.variablesReference = reference;
        request->arguments.start = start;
        request->arguments.count = count;
        return Call<Protocol::VariablesResponse>(std::move(request));
    }

    std::unique_ptr<Protocol::EvaluateResponse> Evaluate(const std::string& expression,
        std::optional<int64_t> frameId = std::nullopt)
    {
        auto request = std::make_unique<Protocol::EvaluateRequest>();
        request->arguments.expression = expression;
        request->arguments.frameId = frameId;
        return Call<Protocol::EvaluateResponse>(std::move(request));
    }

    std::unique_ptr<Protocol::SetVariableResponse> SetVariable(int64_t reference, const std::string& name,
        const std::string& value)
    {
        auto request = std::make_unique<Protocol::SetVariableRequest>();
        request->arguments.variablesReference = reference;
        request->arguments.name = name;
        request->arguments.value = value;
        return Call<Protocol::SetVariableResponse>(std::move(request));
    }

    template <typename Request, typename Response>
    std::unique_ptr<Response> Step()
    {
        auto request = std::make_unique<Request>();
        request->arguments.threadId = threadId;
        return Call<Response>(std::move(request));
    }

    // The top frame's scope reference of the given name.
    int64_t ScopeReference(const std::string& name, size_t frameIndex = 0)
    {
        auto frames = StackTrace();
        auto scopes = Scopes(frames->stackFrames.at(frameIndex).id);
        for (const Protocol::Scope& scope : scopes->scopes) {
            if (scope.name == name) {
                return scope.variablesReference;
            }
        }
        ADD_FAILURE() << "no scope " << name;
        return 0;
    }

    static const Protocol::Variable* Find(const std::vector<Protocol::Variable>& variables, const std::string& name)
    {
        for (const Protocol::Variable& variable : variables) {
            if (variable.name == name) {
                return &variable;
            }
        }
        return nullptr;
    }

    // The named variable of the top frame's Locals.
    Protocol::Variable Local(const std::string& name)
    {
        auto locals = Variables(ScopeReference("Locals"));
        const Protocol::Variable* found = Find(locals->variables, name);
        EXPECT_NE(found, nullptr) << name;
        return found != nullptr ? *found : Protocol::Variable{};
    }

    std::shared_ptr<LLDBApiDebugger> debugger;
    TempDir dir;
    int64_t threadId = 0;
    uint32_t nextSeq = 1;
};

}  // namespace Dap::Test

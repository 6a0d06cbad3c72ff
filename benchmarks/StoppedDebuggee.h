// What the in-process benchmarks share: a debugger of the LLDB back end stopped
// at a marker line of a benchmark debuggee for the whole run, requests sent
// straight to its handlers, and the peak memory of the benchmark process.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "debugger/DebuggerFactory.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "protocol/InspectionRequests.h"
#include "protocol/InspectionResponses.h"
#include "support/MarkerLine.h"

namespace Dap::Bench {

inline void ReportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct StoppedDebuggee {
    StoppedDebuggee(const std::string& program, const std::string& source, const std::string& marker,
        const std::vector<std::string>& args = {})
    {
        DebugOption option;
        option.debuggerType = DebugOption::DEBUGGER_LLDB_API;
        debugger = std::dynamic_pointer_cast<LLDBApiDebugger>(CreateDebugger(option));
        debugger->sbDebugger.SetAsync(false);
        debugger->sbTarget = debugger->sbDebugger.CreateTarget(program.c_str());
        debugger->sbTarget.BreakpointCreateByLocation(source.c_str(), Test::FindMarkerLine(source, marker));
        std::vector<const char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(arg.c_str());
        }
        argv.push_back(nullptr);
        lldb::SBLaunchInfo info(argv.data());
        lldb::SBError error;
        debugger->sbTarget.Launch(info, error);
        threadId = debugger->sbTarget.GetProcess().GetSelectedThread().GetIndexID();
    }

    template <typename Response, typename Request>
    std::unique_ptr<Response> Call(std::unique_ptr<Request> request)
    {
        request->seq = 1;
        auto response = debugger->requestHandlers.at(request->command)(std::move(request));
        return std::unique_ptr<Response>(dynamic_cast<Response*>(response.release()));
    }

    std::unique_ptr<Protocol::StackTraceResponse> StackTrace(int64_t startFrame, std::optional<int64_t> levels)
    {
        auto request = std::make_unique<Protocol::StackTraceRequest>();
        request->arguments.threadId = threadId;
        request->arguments.startFrame = startFrame;
        request->arguments.levels = levels;
        return Call<Protocol::StackTraceResponse>(std::move(request));
    }

    // count 0 asks for every child from start.
    std::unique_ptr<Protocol::VariablesResponse> Variables(int64_t reference, int64_t start, int64_t count)
    {
        auto request = std::make_unique<Protocol::VariablesRequest>();
        request->arguments.variablesReference = reference;
        request->arguments.start = start;
        request->arguments.count = count;
        return Call<Protocol::VariablesResponse>(std::move(request));
    }

    // The reference of the Locals of the frame at index, through the requests a client sends.
    int64_t LocalsOfFrame(size_t index)
    {
        auto request = std::make_unique<Protocol::ScopesRequest>();
        request->arguments.frameId = StackTrace(0, std::nullopt)->stackFrames.at(index).id;
        return Call<Protocol::ScopesResponse>(std::move(request))->scopes.at(0).variablesReference;
    }

    // The reference of a local of the frame at index.
    int64_t LocalOfFrame(size_t index, const std::string& name)
    {
        auto locals = Variables(LocalsOfFrame(index), 0, 0);
        for (const auto& variable : locals->variables) {
            if (variable.name == name) {
                return variable.variablesReference;
            }
        }
        return 0;
    }

    std::shared_ptr<LLDBApiDebugger> debugger;
    int64_t threadId = 0;
};

}  // namespace Dap::Bench

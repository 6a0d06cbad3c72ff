// Children of a libc++ deque of 100,000 ints, read by the adapter itself: all of
// them in one variables request (the aim is under 1 s), and one page of 100 from
// the middle as a client scrolls. Reports the adapter's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <memory>
#include <string>

#include "debugger/DebuggerFactory.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "protocol/InspectionRequests.h"
#include "protocol/InspectionResponses.h"

namespace {

using Dap::LLDBApiDebugger;
using Dap::Protocol::VariablesRequest;
using Dap::Protocol::VariablesResponse;

constexpr int64_t LARGE_SIZE = 100000;

uint32_t MarkerLine()
{
    std::ifstream source(BENCH_DEBUGGEE_SOURCE);
    std::string line;
    for (uint32_t number = 1; std::getline(source, line); ++number) {
        if (line.find("// BREAK containers") != std::string::npos) {
            return number;
        }
    }
    return 0;
}

// One debugger stopped at the marker for the whole run; the containers live in the
// caller's frame.
struct StoppedDebuggee {
    StoppedDebuggee()
    {
        Dap::DebugOption option;
        option.debuggerType = Dap::DebugOption::DEBUGGER_LLDB_API;
        debugger = std::dynamic_pointer_cast<LLDBApiDebugger>(Dap::CreateDebugger(option));
        debugger->sbDebugger.SetAsync(false);
        debugger->sbTarget = debugger->sbDebugger.CreateTarget(BENCH_DEBUGGEE);
        debugger->sbTarget.BreakpointCreateByLocation(BENCH_DEBUGGEE_SOURCE, MarkerLine());
        lldb::SBLaunchInfo info(nullptr);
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

    std::unique_ptr<VariablesResponse> Variables(int64_t reference, int64_t start, int64_t count)
    {
        auto request = std::make_unique<VariablesRequest>();
        request->arguments.variablesReference = reference;
        request->arguments.start = start;
        request->arguments.count = count;
        return Call<VariablesResponse>(std::move(request));
    }

    // The reference of a local of the caller's frame, through the requests a client sends.
    int64_t CallerLocal(const std::string& name)
    {
        auto stackTrace = std::make_unique<Dap::Protocol::StackTraceRequest>();
        stackTrace->arguments.threadId = threadId;
        auto frames = Call<Dap::Protocol::StackTraceResponse>(std::move(stackTrace));
        auto request = std::make_unique<Dap::Protocol::ScopesRequest>();
        request->arguments.frameId = frames->stackFrames.at(1).id;
        auto scopes = Call<Dap::Protocol::ScopesResponse>(std::move(request));
        auto locals = Variables(scopes->scopes.at(0).variablesReference, 0, 0);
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

StoppedDebuggee& Debuggee()
{
    static StoppedDebuggee debuggee;
    return debuggee;
}

void ReportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Children(benchmark::State& state, int64_t start, int64_t count, int64_t expected)
{
    const int64_t reference = Debuggee().CallerLocal("large");
    for (auto _ : state) {
        auto response = Debuggee().Variables(reference, start, count);
        const auto children = static_cast<int64_t>(response->variables.size());
        if (children != expected) {
            state.SkipWithError(("read " + std::to_string(children) + " children").c_str());
            break;
        }
        state.counters["children"] = static_cast<double>(children);
    }
    ReportPeakMemory(state);
}

void BM_DequeAllChildren(benchmark::State& state)
{
    Children(state, 0, 0, LARGE_SIZE);
}
BENCHMARK(BM_DequeAllChildren)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DequePageOf100(benchmark::State& state)
{
    Children(state, LARGE_SIZE / 2, 100, 100);
}
BENCHMARK(BM_DequePageOf100)->Unit(benchmark::kMillisecond);

}  // namespace

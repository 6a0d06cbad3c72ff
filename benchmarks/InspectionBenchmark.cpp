// Inspection requests on a debuggee stopped 1000 frames deep whose main holds a
// vector of 100,000 ints and a map of 100,000 strings: stack windows as a client
// scrolls, the whole stack, the first 100 children of each container and all
// children of the vector. Reports the adapter's peak resident memory.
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
using Dap::Protocol::StackTraceRequest;
using Dap::Protocol::StackTraceResponse;
using Dap::Protocol::VariablesRequest;
using Dap::Protocol::VariablesResponse;

uint32_t MarkerLine()
{
    std::ifstream source(BENCH_DEBUGGEE_SOURCE);
    std::string line;
    for (uint32_t number = 1; std::getline(source, line); ++number) {
        if (line.find("// BENCH deepest") != std::string::npos) {
            return number;
        }
    }
    return 0;
}

// One debugger stopped at the marker for the whole run.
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

    std::unique_ptr<StackTraceResponse> StackTrace(int64_t startFrame, std::optional<int64_t> levels)
    {
        auto request = std::make_unique<StackTraceRequest>();
        request->arguments.threadId = threadId;
        request->arguments.startFrame = startFrame;
        request->arguments.levels = levels;
        return Call<StackTraceResponse>(std::move(request));
    }

    std::unique_ptr<VariablesResponse> Variables(int64_t reference, int64_t count)
    {
        auto request = std::make_unique<VariablesRequest>();
        request->arguments.variablesReference = reference;
        request->arguments.count = count;
        return Call<VariablesResponse>(std::move(request));
    }

    // The reference of a local of main, through the requests a client sends.
    int64_t MainLocal(const std::string& name)
    {
        auto frames = StackTrace(0, std::nullopt);
        const int64_t mainFrame = frames->stackFrames.at(1001).id;
        auto request = std::make_unique<Dap::Protocol::ScopesRequest>();
        request->arguments.frameId = mainFrame;
        auto scopes = Call<Dap::Protocol::ScopesResponse>(std::move(request));
        auto locals = Variables(scopes->scopes.at(0).variablesReference, 0);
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

// A client scrolling down the stack, 20 frames at a time.
void BM_StackTraceWindowOf20(benchmark::State& state)
{
    int64_t start = 0;
    Debuggee();
    for (auto _ : state) {
        auto response = Debuggee().StackTrace(start, 20);
        benchmark::DoNotOptimize(response);
        start = (start + 20) % 1000;
    }
}
BENCHMARK(BM_StackTraceWindowOf20)->Unit(benchmark::kMillisecond);

void BM_StackTraceAllFrames(benchmark::State& state)
{
    for (auto _ : state) {
        auto response = Debuggee().StackTrace(0, std::nullopt);
        state.counters["frames"] = static_cast<double>(response->stackFrames.size());
    }
}
BENCHMARK(BM_StackTraceAllFrames)->Unit(benchmark::kMillisecond);

void Children(benchmark::State& state, const std::string& name, int64_t count)
{
    const int64_t reference = Debuggee().MainLocal(name);
    for (auto _ : state) {
        auto response = Debuggee().Variables(reference, count);
        state.counters["children"] = static_cast<double>(response->variables.size());
    }
    ReportPeakMemory(state);
}

void BM_VectorFirst100Children(benchmark::State& state)
{
    Children(state, "numbers", 100);
}
BENCHMARK(BM_VectorFirst100Children)->Unit(benchmark::kMillisecond);

void BM_MapFirst100Children(benchmark::State& state)
{
    Children(state, "names", 100);
}
BENCHMARK(BM_MapFirst100Children)->Unit(benchmark::kMillisecond);

void BM_VectorAllChildren(benchmark::State& state)
{
    Children(state, "numbers", 0);
}
BENCHMARK(BM_VectorAllChildren)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// A DAP client drives the built ferrand over pipes: the time from "initialize"
// to the first stop at a breakpoint of a small program, and the round trip of a
// "threads" request while the program is stopped there.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/DapClient.h"
#include "support/MarkerLine.h"
#include "support/TempDir.h"

namespace {

using Dap::Test::DapClient;

// From "initialize" to the program's first stopped event; false when a step fails.
bool RunToBreakpoint(DapClient& client, const Dap::Test::TempDir& dir)
{
    using Json = DapClient::Json;
    auto ok = [](const std::optional<Json>& response) { return response && response->value("success", false); };
    return ok(client.Call("initialize", {{"adapterID", "bench"}})) &&
        ok(client.Call("launch", {{"program", BENCH_PROBE}, {"args", {dir.File("out")}}})) &&
        ok(client.Call("setBreakpoints",
            {{"source", {{"path", BENCH_PROBE_SOURCE}}}, {"breakpoints", {{{"line", Dap::Test::FindMarkerLine(BENCH_PROBE_SOURCE, "BREAK here")}}}}})) &&
        ok(client.Call("configurationDone")) && client.WaitEvent("stopped").has_value();
}

void StartAdapter(DapClient& client, const Dap::Test::TempDir& logs)
{
    client.Start(FERRAND_BIN, {"--debuggertype=lldbapi", "--logpath=" + logs.Path(), "--loglevel=ERROR"});
}

void BM_InitializeToFirstBreakpointStop(benchmark::State& state)
{
    Dap::Test::TempDir dir;
    for (auto _ : state) {
        DapClient client;
        StartAdapter(client, dir);
        auto start = std::chrono::steady_clock::now();
        if (!RunToBreakpoint(client, dir)) {
            state.SkipWithError("the program did not stop at its breakpoint");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        client.Call("disconnect");
        client.WaitExit();
    }
}
BENCHMARK(BM_InitializeToFirstBreakpointStop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ThreadsWhileStopped(benchmark::State& state)
{
    Dap::Test::TempDir dir;
    DapClient client;
    StartAdapter(client, dir);
    if (!RunToBreakpoint(client, dir)) {
        state.SkipWithError("the program did not stop at its breakpoint");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.Call("threads"));
    }
    client.Call("disconnect");
    client.WaitExit();
}
BENCHMARK(BM_ThreadsWhileStopped)->Unit(benchmark::kMicrosecond);

}  // namespace

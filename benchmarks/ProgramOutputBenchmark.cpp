// A launched program writes hundreds of megabytes to its standard output while a DAP
// client reads the "output" events from the built ferrand over pipes: the time from
// the resume to the program's exit (the iteration time), the rate of output received,
// and the adapter's resident memory, stopped before the writing and at its peak after it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

#include "EndToEndSupport.h"
#include "support/DapClient.h"
#include "support/MarkerLine.h"
#include "support/TempDir.h"

namespace {

using Dap::Test::DapClient;
using Json = DapClient::Json;
using Clock = std::chrono::steady_clock;
using Dap::Bench::StatusMegabytes;
using Dap::Bench::Succeeded;

// From "initialize" to the writer's stop before it writes; false when a step fails.
bool StopBeforeWriting(DapClient& client, int64_t mebibytes)
{
    const int line = Dap::Test::FindMarkerLine(BENCH_WRITER_SOURCE, "BREAK before writing");
    return Succeeded(client.Call("initialize", {{"adapterID", "bench"}})) &&
        Succeeded(client.Call("launch", {{"program", BENCH_WRITER}, {"args", {std::to_string(mebibytes)}}})) &&
        Succeeded(client.Call("setBreakpoints",
            {{"source", {{"path", BENCH_WRITER_SOURCE}}}, {"breakpoints", {{{"line", line}}}}})) &&
        Succeeded(client.Call("configurationDone")) && client.WaitEvent("stopped").has_value();
}

void BM_ProgramOutputThroughTheAdapter(benchmark::State& state, const std::string& logLevel)
{
    const int64_t mebibytes = state.range(0);
    Dap::Test::TempDir logs;
    size_t received = 0;
    for (auto _ : state) {
        DapClient client;
        client.Start(FERRAND_BIN, {"--debuggertype=lldbapi", "--logpath=" + logs.Path(), "--loglevel=" + logLevel});
        if (!StopBeforeWriting(client, mebibytes)) {
            state.SkipWithError("the writer did not stop before writing");
            return;
        }
        state.counters["before_MB"] = StatusMegabytes(client.Pid(), "VmHWM");
        const Clock::time_point start = Clock::now();
        client.Request("continue", {{"threadId", 1}});
        auto exited = client.SkipUntil([](const Json& m) { return m.value("event", "") == "exited"; },
            [&received](const Json& m) {
                if (m.value("event", "") == "output" && m["body"].value("category", "") == "stdout") {
                    received += m["body"]["output"].get_ref<const std::string&>().size();
                }
            },
            std::chrono::minutes(30));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!exited) {
            state.SkipWithError("the writer did not exit");
            return;
        }
        state.counters["peak_MB"] = StatusMegabytes(client.Pid(), "VmHWM");
        client.Call("disconnect");
        client.WaitExit();
    }
    state.SetBytesProcessed(static_cast<int64_t>(received));
}
BENCHMARK_CAPTURE(BM_ProgramOutputThroughTheAdapter, log_error, std::string("ERROR"))
    ->Arg(100)->Arg(400)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ProgramOutputThroughTheAdapter, log_info, std::string("INFO"))
    ->Arg(100)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

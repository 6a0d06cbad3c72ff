// Exception breakpoints toggled 2,000 times through the built ferrand while the
// debuggee runs through a conditional breakpoint that LLDB evaluates at every
// pass: how long the 2,000 answers take (the goal is about a minute), and that
// every one of them comes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/DapClient.h"
#include "support/TempDir.h"

namespace {

using Dap::Test::DapClient;
using Json = DapClient::Json;

constexpr int TOGGLES = 2000;

bool Succeeded(const std::optional<Json>& response)
{
    return response && response->value("success", false);
}

// Launches the hot loop with its conditional breakpoint; false when a step fails.
bool StartHotLoop(DapClient& client)
{
    return Succeeded(client.Call("initialize", {{"adapterID", "bench"}})) &&
        Succeeded(client.Call("launch", {{"program", BENCH_HOTLOOP}})) &&
        Succeeded(client.Call("setFunctionBreakpoints",
            {{"breakpoints", {{{"name", "Pass"}, {"condition", "passes < 0"}}}}})) &&
        Succeeded(client.Call("configurationDone")) && client.WaitEvent("continued").has_value();
}

void BM_ToggleExceptionBreakpointsWhileRunning(benchmark::State& state)
{
    Dap::Test::TempDir logs;
    for (auto _ : state) {
        DapClient client;
        client.Start(FERRAND_BIN, {"--debuggertype=lldbapi", "--logpath=" + logs.Path(), "--loglevel=ERROR"});
        if (!StartHotLoop(client)) {
            state.SkipWithError("the debuggee did not start running");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        for (int toggle = 0; toggle < TOGGLES; ++toggle) {
            const Json filters = toggle % 2 == 0 ? Json{"throw", "catch"} : Json::array();
            if (!Succeeded(client.Call("setExceptionBreakpoints", {{"filters", filters}}))) {
                state.SkipWithError(("no answer to toggle " + std::to_string(toggle)).c_str());
                break;
            }
            // The "breakpoint" events of the toggle are read, so the client does not search a growing backlog.
            while (client.WaitFor([](const Json& message) { return message.value("type", "") == "event"; },
                std::chrono::milliseconds(0))) {
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        client.Call("disconnect");
        client.WaitExit();
    }
    state.counters["toggles"] = TOGGLES;
}
BENCHMARK(BM_ToggleExceptionBreakpointsWhileRunning)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

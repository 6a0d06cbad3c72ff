// Live against replayed inspection answers: a DAP client asks stackTrace, scopes
// or variables of the built ferrand ("--ttd=1") at a stop of the inspection
// debuggee, first while the stop is live, then from the record in undo mode.
// All runs share one session, so both sides see the same warmed-up debugger and
// the same stop; each run switches undo mode on or off as it needs, so the runs
// can be interleaved (--benchmark_enable_random_interleaving) against the
// machine's changing load.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "support/DapClient.h"
#include "support/MarkerLine.h"
#include "support/TempDir.h"

namespace {

using Dap::Test::DapClient;
using Json = DapClient::Json;

bool Ok(const std::optional<Json>& response)
{
    return response && response->value("success", false);
}

// The debugger stopped at the breakpoint, and the three requests of that stop,
// each with the arguments an IDE sends.
struct Session {
    Dap::Test::TempDir dir;
    DapClient client;
    Json arguments[3];
    bool stopped = false;
    bool replaying = false;

    Session();
    ~Session()
    {
        client.Call("disconnect");
        client.WaitExit();
    }
    bool StopAndInspect();
};

Session::Session()
{
    client.Start(FERRAND_BIN, {"--debuggertype=lldbapi", "--ttd=1", "--logpath=" + dir.Path(), "--loglevel=ERROR"});
    stopped = StopAndInspect();
}

bool Session::StopAndInspect()
{
    const int line = Dap::Test::FindMarkerLine(BENCH_INSPECTION_SOURCE, "BREAK inspect");
    Json lines = Json::array({{{"line", line}}});
    if (!Ok(client.Call("initialize", {{"adapterID", "bench"}})) ||
        !Ok(client.Call("launch", {{"program", BENCH_INSPECTION}, {"cwd", dir.Path()}})) ||
        !Ok(client.Call("setBreakpoints", {{"source", {{"path", BENCH_INSPECTION_SOURCE}}}, {"breakpoints", lines}})) ||
        !Ok(client.Call("configurationDone"))) {
        return false;
    }
    auto stop = client.WaitEvent("stopped");
    if (!stop) {
        return false;
    }
    arguments[0] = {{"threadId", (*stop)["body"].value("threadId", 0)}, {"startFrame", 0}, {"levels", 20}};
    auto trace = client.Call("stackTrace", arguments[0]);
    if (!Ok(trace)) {
        return false;
    }
    arguments[1] = {{"frameId", (*trace)["body"]["stackFrames"][0]["id"]}};
    auto scopes = client.Call("scopes", arguments[1]);
    if (!Ok(scopes)) {
        return false;
    }
    arguments[2] = {{"variablesReference", (*scopes)["body"]["scopes"][0]["variablesReference"]}};
    return Ok(client.Call("variables", arguments[2]));
}

Session& SharedSession()
{
    static auto session = std::make_unique<Session>();
    return *session;
}

// range(0): 0 stackTrace, 1 scopes, 2 variables; range(1): 0 live, 1 replayed.
void BM_InspectionAnswer(benchmark::State& state)
{
    Session& session = SharedSession();
    if (!session.stopped) {
        state.SkipWithError("the debuggee did not stop and answer at its breakpoint");
        return;
    }
    const bool replayed = state.range(1) == 1;
    if (replayed != session.replaying) {
        if (!Ok(session.client.Call("undo", {{"undoEnable", replayed}}))) {
            state.SkipWithError("undo mode refused");
            return;
        }
        session.replaying = replayed;
    }
    const char* commands[] = {"stackTrace", "scopes", "variables"};
    const auto which = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        if (!Ok(session.client.Call(commands[which], session.arguments[which]))) {
            state.SkipWithError("the request failed");
            break;
        }
    }
    state.SetLabel(std::string(commands[which]) + (replayed ? " replayed" : " live"));
}
BENCHMARK(BM_InspectionAnswer)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

// Live against replayed inspection answers: a DAP client asks stackTrace, scopes
// or variables of the built ferrand ("--ttd=1") at a stop of the inspection
// debuggee, first while the stop is live, then from the record in undo mode.
#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/DapClient.h"
#include "support/TempDir.h"

namespace {

using Dap::Test::DapClient;
using Json = DapClient::Json;

int BreakLine()
{
    std::ifstream source(BENCH_INSPECTION_SOURCE);
    std::string line;
    for (int number = 1; std::getline(source, line); ++number) {
        if (line.find("// BREAK inspect") != std::string::npos) {
            return number;
        }
    }
    return -1;
}

bool Ok(const std::optional<Json>& response)
{
    return response && response->value("success", false);
}

// The three requests of one stop, each with the arguments an IDE sends.
struct Stop {
    Json stackTrace;
    Json scopes;
    Json variables;
};

std::optional<Stop> StopAndInspect(DapClient& client, const Dap::Test::TempDir& dir)
{
    Json lines = Json::array({{{"line", BreakLine()}}});
    if (!Ok(client.Call("initialize", {{"adapterID", "bench"}})) ||
        !Ok(client.Call("launch", {{"program", BENCH_INSPECTION}, {"cwd", dir.Path()}})) ||
        !Ok(client.Call("setBreakpoints", {{"source", {{"path", BENCH_INSPECTION_SOURCE}}}, {"breakpoints", lines}})) ||
        !Ok(client.Call("configurationDone"))) {
        return std::nullopt;
    }
    auto stopped = client.WaitEvent("stopped");
    if (!stopped) {
        return std::nullopt;
    }
    Stop stop;
    stop.stackTrace = {{"threadId", (*stopped)["body"].value("threadId", 0)}, {"startFrame", 0}, {"levels", 20}};
    auto trace = client.Call("stackTrace", stop.stackTrace);
    if (!Ok(trace)) {
        return std::nullopt;
    }
    stop.scopes = {{"frameId", (*trace)["body"]["stackFrames"][0]["id"]}};
    auto scopes = client.Call("scopes", stop.scopes);
    if (!Ok(scopes)) {
        return std::nullopt;
    }
    stop.variables = {{"variablesReference", (*scopes)["body"]["scopes"][0]["variablesReference"]}};
    return Ok(client.Call("variables", stop.variables)) ? std::optional<Stop>(stop) : std::nullopt;
}

// range(0): 0 stackTrace, 1 scopes, 2 variables; range(1): 0 live, 1 replayed.
void BM_InspectionAnswer(benchmark::State& state)
{
    Dap::Test::TempDir dir;
    DapClient client;
    client.Start(FERRAND_BIN, {"--debuggertype=lldbapi", "--ttd=1", "--logpath=" + dir.Path(), "--loglevel=ERROR"});
    std::optional<Stop> stop = StopAndInspect(client, dir);
    if (!stop) {
        state.SkipWithError("the debuggee did not stop and answer at its breakpoint");
        return;
    }
    const char* commands[] = {"stackTrace", "scopes", "variables"};
    const Json* arguments[] = {&stop->stackTrace, &stop->scopes, &stop->variables};
    const auto which = static_cast<size_t>(state.range(0));
    if (state.range(1) == 1 && !Ok(client.Call("undo", {{"undoEnable", true}}))) {
        state.SkipWithError("undo mode refused");
        return;
    }
    for (auto _ : state) {
        if (!Ok(client.Call(commands[which], *arguments[which]))) {
            state.SkipWithError("the request failed");
            break;
        }
    }
    state.SetLabel(std::string(commands[which]) + (state.range(1) == 1 ? " replayed" : " live"));
    client.Call("disconnect");
    client.WaitExit();
}
BENCHMARK(BM_InspectionAnswer)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

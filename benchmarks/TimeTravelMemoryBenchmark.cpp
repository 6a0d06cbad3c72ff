// The time-travel record's memory: the built ferrand ("--ttd=1") stops 24 times at
// a breakpoint of the rounds debuggee, and at each stop a DAP client asks what an
// IDE's Variables view asks, the locals and all 100,000 elements of the vector
// among them. The counters give the adapter's resident memory after the first stop
// and after the last, the most it held after any stop, its peak, and how many stops
// the record kept.
// And what the record's estimate of an answer's size costs for an answer of 100,000
// children, next to what writing that answer as JSON costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>

#include "EndToEndSupport.h"
#include "debugger/AnswerFootprint.h"
#include "protocol/InspectionResponses.h"
#include "protocol/ResponseManager.h"
#include "support/DapClient.h"
#include "support/MarkerLine.h"
#include "support/TempDir.h"

namespace {

using Dap::Test::DapClient;
using Json = DapClient::Json;
using Dap::Bench::StatusMegabytes;
using Dap::Bench::Succeeded;

constexpr int STOPS = 24;

bool StartAtTheFirstRound(DapClient& client, const std::string& cwd)
{
    const int line = Dap::Test::FindMarkerLine(BENCH_ROUNDS_SOURCE, "BREAK round");
    return Succeeded(client.Call("initialize", {{"adapterID", "bench"}})) &&
        Succeeded(client.Call("launch", {{"program", BENCH_ROUNDS}, {"cwd", cwd}})) &&
        Succeeded(client.Call("setBreakpoints",
            {{"source", {{"path", BENCH_ROUNDS_SOURCE}}}, {"breakpoints", {{{"line", line}}}}})) &&
        Succeeded(client.Call("configurationDone"));
}

// threads, stackTrace, scopes, the locals and the vector's elements of the next stop;
// the number of elements, and the stopped thread in thread.
size_t InspectStop(DapClient& client, Json& thread)
{
    std::optional<Json> stop = client.WaitEvent("stopped");
    if (!stop || !Succeeded(client.Call("threads"))) {
        return 0;
    }
    thread = (*stop)["body"]["threadId"];
    std::optional<Json> stack = client.Call("stackTrace", {{"threadId", thread}, {"levels", 20}});
    std::optional<Json> scopes =
        Succeeded(stack) ? client.Call("scopes", {{"frameId", (*stack)["body"]["stackFrames"][0]["id"]}}) : std::nullopt;
    std::optional<Json> locals = Succeeded(scopes) ?
        client.Call("variables", {{"variablesReference", (*scopes)["body"]["scopes"][0]["variablesReference"]}}) :
        std::nullopt;
    for (const Json& local : Succeeded(locals) ? (*locals)["body"]["variables"] : Json::array()) {
        if (local["name"] == "numbers") {
            std::optional<Json> elements = client.Call("variables", {{"variablesReference", local["variablesReference"]}});
            return Succeeded(elements) ? (*elements)["body"]["variables"].size() : 0;
        }
    }
    return 0;
}

void BM_RecordOfLargeStops(benchmark::State& state)
{
    for (auto _ : state) {
        Dap::Test::TempDir dir;
        DapClient client;
        client.Start(FERRAND_BIN,
            {"--debuggertype=lldbapi", "--ttd=1", "--logpath=" + dir.Path(), "--loglevel=ERROR"});
        if (!StartAtTheFirstRound(client, dir.Path())) {
            state.SkipWithError("the debuggee did not start");
            return;
        }
        double first = 0;
        double most = 0;
        Json thread;
        for (int stop = 0; stop < STOPS; ++stop) {
            if (InspectStop(client, thread) != 100000) {
                state.SkipWithError("a stop did not show the vector's 100,000 elements");
                return;
            }
            const double resident = StatusMegabytes(client.Pid(), "VmRSS");
            first = stop == 0 ? resident : first;
            most = std::max(most, resident);
            if (stop + 1 < STOPS) {
                client.Call("continue", {{"threadId", thread}});
            }
        }
        state.counters["first_stop_MB"] = first;
        state.counters["last_stop_MB"] = StatusMegabytes(client.Pid(), "VmRSS");
        state.counters["most_after_a_stop_MB"] = most;
        state.counters["peak_MB"] = StatusMegabytes(client.Pid(), "VmHWM");
        std::optional<Json> points = client.Call("recordPoints", {{"filters", {"breakpoint"}}});
        state.counters["kept_stops"] = Succeeded(points) ? (*points)["body"]["recordPoints"].size() : 0;
        client.Call("disconnect");
        client.WaitExit();
    }
}
BENCHMARK(BM_RecordOfLargeStops)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

namespace {

// 100,000 elements of a vector of int as the adapter answers them.
const Dap::Protocol::VariablesResponse& LargeAnswer()
{
    static const Dap::Protocol::VariablesResponse answer = [] {
        Dap::Protocol::VariablesResponse built;
        built.success = true;
        built.variables.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            Dap::Protocol::Variable element;
            element.name = "[" + std::to_string(i) + "]";
            element.value = std::to_string(i);
            element.type = "int";
            element.evaluateName = "numbers._M_impl._M_start[" + std::to_string(i) + "]";
            element.memoryAddress = "0x000055555556aeb0";
            element.declaredLine = 0;
            element.isVarCreated = true;
            built.variables.push_back(std::move(element));
        }
        return built;
    }();
    return answer;
}

void BM_FootprintOfALargeAnswer(benchmark::State& state)
{
    const auto& answer = LargeAnswer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Dap::AnswerFootprint(answer));
    }
    state.counters["estimate_MB"] = static_cast<double>(Dap::AnswerFootprint(answer)) / 1e6;
}
BENCHMARK(BM_FootprintOfALargeAnswer)->Unit(benchmark::kMillisecond);

void BM_TextOfALargeAnswer(benchmark::State& state)
{
    Dap::ResponseManager::GetInstance().Init();
    const auto& answer = LargeAnswer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Dap::ResponseManager::GetInstance().ToText(answer));
    }
}
BENCHMARK(BM_TextOfALargeAnswer)->Unit(benchmark::kMillisecond);

}  // namespace

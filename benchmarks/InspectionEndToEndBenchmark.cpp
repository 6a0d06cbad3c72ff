// All 100,000 children of a vector as a DAP client gets them from the built ferrand
// over pipes, with the adapter's log at ERROR and at its default INFO: the time to
// the first byte of the answer (the iteration time), to its last byte and to the whole
// answer parsed by the client, the adapter's resident memory at the stop and its peak,
// and how many bytes its log grew by per answer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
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

// The bytes of the files in dir.
double DirectoryMegabytes(const std::string& dir)
{
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        bytes += entry.is_regular_file() ? entry.file_size() : 0;
    }
    return static_cast<double>(bytes) / (1 << 20);
}

// The reference of a local of a frame, or empty.
std::optional<int64_t> LocalReference(DapClient& client, const Json& frameId, const std::string& name)
{
    std::optional<Json> scopes = client.Call("scopes", {{"frameId", frameId}});
    if (!Succeeded(scopes)) {
        return std::nullopt;
    }
    std::optional<Json> locals =
        client.Call("variables", {{"variablesReference", (*scopes)["body"]["scopes"][0]["variablesReference"]}});
    for (const Json& local : Succeeded(locals) ? (*locals)["body"]["variables"] : Json::array()) {
        if (local["name"] == name) {
            return local["variablesReference"].get<int64_t>();
        }
    }
    return std::nullopt;
}

// From "initialize" to the stop 1000 frames deep; the reference of main's vector, or empty.
std::optional<int64_t> StopAndFindVector(DapClient& client)
{
    const int line = Dap::Test::FindMarkerLine(BENCH_DEBUGGEE_SOURCE, "BENCH deepest");
    if (!Succeeded(client.Call("initialize", {{"adapterID", "bench"}})) ||
        !Succeeded(client.Call("launch", {{"program", BENCH_DEBUGGEE}})) ||
        !Succeeded(client.Call("setBreakpoints",
            {{"source", {{"path", BENCH_DEBUGGEE_SOURCE}}}, {"breakpoints", {{{"line", line}}}}})) ||
        !Succeeded(client.Call("configurationDone"))) {
        return std::nullopt;
    }
    std::optional<Json> stop = client.WaitEvent("stopped");
    std::optional<Json> stack =
        stop ? client.Call("stackTrace", {{"threadId", (*stop)["body"]["threadId"]}, {"levels", 2000}}) : std::nullopt;
    for (const Json& frame : Succeeded(stack) ? (*stack)["body"]["stackFrames"] : Json::array()) {
        if (frame["name"].get<std::string>().rfind("main", 0) == 0) {
            return LocalReference(client, frame["id"], "numbers");
        }
    }
    return std::nullopt;
}

void BM_VectorAllChildrenThroughTheAdapter(benchmark::State& state, const std::string& logLevel)
{
    Dap::Test::TempDir logs;
    DapClient client;
    client.Start(FERRAND_BIN, {"--debuggertype=lldbapi", "--logpath=" + logs.Path(), "--loglevel=" + logLevel});
    const std::optional<int64_t> vector = StopAndFindVector(client);
    if (!vector) {
        state.SkipWithError("the debuggee did not stop with its vector in main");
        return;
    }
    state.counters["at_stop_MB"] = StatusMegabytes(client.Pid(), "VmRSS");
    state.counters["at_stop_private_MB"] = StatusMegabytes(client.Pid(), "RssAnon");
    const double logBefore = DirectoryMegabytes(logs.Path());
    double lastByteMs = 0;
    double wholeMs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const int seq = client.Request("variables", {{"variablesReference", *vector}});
        client.WaitOutput();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        std::optional<Json> answer = client.WaitResponse(seq);
        lastByteMs += std::chrono::duration<double, std::milli>(client.LastFrameReceivedAt() - start).count();
        wholeMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.counters["children"] = answer ? static_cast<double>((*answer)["body"]["variables"].size()) : 0;
    }
    state.counters["last_byte_ms"] = lastByteMs / static_cast<double>(state.iterations());
    state.counters["whole_answer_ms"] = wholeMs / static_cast<double>(state.iterations());
    state.counters["log_MB_per_answer"] =
        (DirectoryMegabytes(logs.Path()) - logBefore) / static_cast<double>(state.iterations());
    state.counters["peak_MB"] = StatusMegabytes(client.Pid(), "VmHWM");
    client.Call("disconnect");
    client.WaitExit();
}
BENCHMARK_CAPTURE(BM_VectorAllChildrenThroughTheAdapter, log_error, std::string("ERROR"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_VectorAllChildrenThroughTheAdapter, log_info, std::string("INFO"))
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

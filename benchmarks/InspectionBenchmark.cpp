// Inspection requests on a debuggee stopped 1000 frames deep whose main holds a
// vector of 100,000 ints and a map of 100,000 strings: stack windows as a client
// scrolls, the whole stack, the first 100 children of each container and all
// children of the vector. Reports the adapter's peak resident memory.
#include "StoppedDebuggee.h"
#include "protocol/ResponseManager.h"

namespace {

using Dap::Bench::ReportPeakMemory;

// main is the frame below the 1000 recursive calls and the deepest one.
constexpr size_t MAIN_FRAME = 1001;

Dap::Bench::StoppedDebuggee& Debuggee()
{
    static Dap::Bench::StoppedDebuggee debuggee(BENCH_DEBUGGEE, BENCH_DEBUGGEE_SOURCE, "BENCH deepest");
    return debuggee;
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
    const int64_t reference = Debuggee().LocalOfFrame(MAIN_FRAME, name);
    for (auto _ : state) {
        auto response = Debuggee().Variables(reference, 0, count);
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

// All children of the vector as far as the adapter takes them before the channel: the
// answer and the text of its message.
void BM_VectorAllChildrenAsText(benchmark::State& state)
{
    const int64_t reference = Debuggee().LocalOfFrame(MAIN_FRAME, "numbers");
    Dap::ResponseManager::GetInstance().Init();
    for (auto _ : state) {
        auto response = Debuggee().Variables(reference, 0, 0);
        auto t0 = std::chrono::steady_clock::now();
        std::optional<std::string> text = Dap::ResponseManager::GetInstance().ToText(*response);
        state.counters["text_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.counters["MB"] = text ? static_cast<double>(text->size()) / (1 << 20) : 0;
    }
    ReportPeakMemory(state);
}
BENCHMARK(BM_VectorAllChildrenAsText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

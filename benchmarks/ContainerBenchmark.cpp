// Children of a libc++ deque of 100,000 ints, read by the adapter itself: all of
// them in one variables request (the aim is under 1 s), and one page of 100 from
// the middle as a client scrolls. Reports the adapter's peak resident memory.
#include "StoppedDebuggee.h"

namespace {

using Dap::Bench::ReportPeakMemory;

constexpr int64_t LARGE_SIZE = 100000;
// The containers live in the caller of the stopped function.
constexpr size_t CALLER_FRAME = 1;

Dap::Bench::StoppedDebuggee& Debuggee()
{
    static Dap::Bench::StoppedDebuggee debuggee(BENCH_DEBUGGEE, BENCH_DEBUGGEE_SOURCE, "BREAK containers");
    return debuggee;
}

void Children(benchmark::State& state, int64_t start, int64_t count, int64_t expected)
{
    const int64_t reference = Debuggee().LocalOfFrame(CALLER_FRAME, "large");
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

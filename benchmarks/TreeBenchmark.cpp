// Children of a std::map<int, std::string> of 100,000 entries, read by the adapter
// from the red-black tree in the debuggee's memory, on the tree debuggee built with
// libc++ and with libstdc++: one page of 100 at the start, in the middle and at the
// end (the aim is under 50 ms each), and all children in one request (under 2 s).
// Reports the adapter's peak resident memory.
#include <map>

#include "StoppedDebuggee.h"

namespace {

using Dap::Bench::ReportPeakMemory;

constexpr int64_t LARGE_SIZE = 100000;
constexpr int64_t PAGE = 100;
// The containers live in the caller of the stopped function.
constexpr size_t CALLER_FRAME = 1;

enum class Library { LIBCXX, LIBSTDCXX };

Dap::Bench::StoppedDebuggee& Debuggee(Library library)
{
    static std::map<Library, Dap::Bench::StoppedDebuggee> debuggees;
    auto found = debuggees.find(library);
    if (found == debuggees.end()) {
        const char* program = library == Library::LIBCXX ? BENCH_TREES_LIBCXX : BENCH_TREES_LIBSTDCXX;
        found = debuggees.try_emplace(library, program, BENCH_TREES_SOURCE, "BREAK trees").first;
    }
    return found->second;
}

void Children(benchmark::State& state, Library library, int64_t start, int64_t count)
{
    Dap::Bench::StoppedDebuggee& debuggee = Debuggee(library);
    const int64_t reference = debuggee.LocalOfFrame(CALLER_FRAME, "names");
    const int64_t expected = count != 0 ? count : LARGE_SIZE - start;
    for (auto _ : state) {
        auto response = debuggee.Variables(reference, start, count);
        const auto children = static_cast<int64_t>(response->variables.size());
        if (children != expected || response->variables.front().name != "[" + std::to_string(start) + "]") {
            state.SkipWithError(("read " + std::to_string(children) + " children").c_str());
            break;
        }
        state.counters["children"] = static_cast<double>(children);
    }
    ReportPeakMemory(state);
}

void BM_MapPageOf100(benchmark::State& state, Library library, int64_t start)
{
    Children(state, library, start, PAGE);
}
BENCHMARK_CAPTURE(BM_MapPageOf100, libcxx_first, Library::LIBCXX, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MapPageOf100, libcxx_middle, Library::LIBCXX, LARGE_SIZE / 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MapPageOf100, libcxx_last, Library::LIBCXX, LARGE_SIZE - PAGE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MapPageOf100, libstdcxx_first, Library::LIBSTDCXX, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MapPageOf100, libstdcxx_middle, Library::LIBSTDCXX, LARGE_SIZE / 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MapPageOf100, libstdcxx_last, Library::LIBSTDCXX, LARGE_SIZE - PAGE)
    ->Unit(benchmark::kMillisecond);

void BM_MapAllChildren(benchmark::State& state, Library library)
{
    Children(state, library, 0, 0);
}
BENCHMARK_CAPTURE(BM_MapAllChildren, libcxx, Library::LIBCXX)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_MapAllChildren, libstdcxx, Library::LIBSTDCXX)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

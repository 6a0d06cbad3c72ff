// Pages of 100 children of a std::list, forward_list and unordered_map of 1,000,000
// ints and of a std::list of as many pointers, on the chain debuggee built with
// libc++ and with libstdc++: at the start, far in (20,000 and 500,000) and at the end
// (the aim is under 1 s each, pointers as fast as ints: LLDB's formatters took 35 s
// for the list's page at 20,000 and more than 10 minutes for the hash table's; LLDB
// shows no elements of a libstdc++ hash table), read by the adapter from the chain of
// nodes in the debuggee's memory. A forward list shows at most 256 children, as LLDB
// shows it. Also the Locals that hold them (LLDB's count of a libstdc++ list walks
// all its nodes, in time that grows with their square). Reports the adapter's peak
// resident memory.
#include <map>

#include "StoppedDebuggee.h"

namespace {

using Dap::Bench::ReportPeakMemory;

constexpr int64_t LARGE_SIZE = 1000000;
constexpr int64_t PAGE = 100;
constexpr int64_t FORWARD_LIST_SHOWN = 256;
// The containers live in the caller of the stopped function.
constexpr size_t CALLER_FRAME = 1;

struct Library {
    const char* name;
    const char* program;
};

const Library LIBRARIES[] = {{"libcxx", BENCH_CHAINS_LIBCXX}, {"libstdcxx", BENCH_CHAINS_LIBSTDCXX}};

struct PageCase {
    const char* benchmark;
    const char* local;
    const char* where;
    int64_t start;
};

const PageCase PAGES[] = {
    {"BM_ListPageOf100", "linked", "first", 0},
    {"BM_ListPageOf100", "linked", "20000", 20000},
    {"BM_ListPageOf100", "linked", "500000", 500000},
    {"BM_ListPageOf100", "linked", "last", LARGE_SIZE - PAGE},
    {"BM_PointerListPageOf100", "pointers", "first", 0},
    {"BM_PointerListPageOf100", "pointers", "20000", 20000},
    {"BM_PointerListPageOf100", "pointers", "500000", 500000},
    {"BM_PointerListPageOf100", "pointers", "last", LARGE_SIZE - PAGE},
    {"BM_ForwardListPageOf100", "single", "last", FORWARD_LIST_SHOWN - PAGE},
    {"BM_HashTablePageOf100", "hashed", "first", 0},
    {"BM_HashTablePageOf100", "hashed", "20000", 20000},
    {"BM_HashTablePageOf100", "hashed", "500000", 500000},
    {"BM_HashTablePageOf100", "hashed", "last", LARGE_SIZE - PAGE},
};

Dap::Bench::StoppedDebuggee& Debuggee(const Library& library)
{
    static std::map<std::string, Dap::Bench::StoppedDebuggee> debuggees;
    auto found = debuggees.find(library.name);
    if (found == debuggees.end()) {
        found = debuggees
                    .try_emplace(library.name, library.program, BENCH_CHAINS_SOURCE, "BREAK chains",
                        std::vector<std::string>{std::to_string(LARGE_SIZE)})
                    .first;
    }
    return found->second;
}

void Locals(benchmark::State& state, const Library& library)
{
    Dap::Bench::StoppedDebuggee& debuggee = Debuggee(library);
    for (auto _ : state) {
        state.counters["locals"] = static_cast<double>(
            debuggee.Variables(debuggee.LocalsOfFrame(CALLER_FRAME), 0, 0)->variables.size());
    }
    ReportPeakMemory(state);
}

void Page(benchmark::State& state, const Library& library, const PageCase& page)
{
    Dap::Bench::StoppedDebuggee& debuggee = Debuggee(library);
    const int64_t reference = debuggee.LocalOfFrame(CALLER_FRAME, page.local);
    if (reference == 0) {
        state.SkipWithError("no elements are shown");
        return;
    }
    for (auto _ : state) {
        auto response = debuggee.Variables(reference, page.start, PAGE);
        const auto children = static_cast<int64_t>(response->variables.size());
        if (children != PAGE || response->variables.front().name != "[" + std::to_string(page.start) + "]") {
            state.SkipWithError(("read " + std::to_string(children) + " children").c_str());
            break;
        }
        state.counters["children"] = static_cast<double>(children);
    }
    ReportPeakMemory(state);
}

const bool REGISTERED = [] {
    for (const Library& library : LIBRARIES) {
        benchmark::RegisterBenchmark((std::string("BM_Locals/") + library.name).c_str(),
            [&library](benchmark::State& state) { Locals(state, library); })
            ->Unit(benchmark::kMillisecond);
        for (const PageCase& page : PAGES) {
            benchmark::RegisterBenchmark((std::string(page.benchmark) + "/" + library.name + "_" + page.where).c_str(),
                [&library, &page](benchmark::State& state) { Page(state, library, page); })
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace

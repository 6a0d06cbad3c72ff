// Lines per second through the log call at INFO, on one thread and on several.
// The goal is above 200,000 lines/s on one thread.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include "common/DapParamParser.h"
#include "common/Log.h"

namespace {

void LogToTempDirectory()
{
    static bool done = [] {
        mkdir("/tmp/ferrand-bench-logs", 0700);
        return Dap::DapParamParser::GetInstance().CheckLogPath("/tmp/ferrand-bench-logs");
    }();
    (void)done;
}

void BM_LogInfoLine(benchmark::State& state)
{
    LogToTempDirectory();
    int64_t seq = 0;
    for (auto _ : state) {
        LOGI("request = ", "stackTrace", ", seq = ", ++seq);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogInfoLine)->Threads(1)->Threads(4)->UseRealTime();

void BM_DroppedDebugLine(benchmark::State& state)
{
    LogToTempDirectory();
    for (auto _ : state) {
        LOGD("dropped ", 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DroppedDebugLine);

}  // namespace

// Lines per second through the log call at INFO, on one thread and on several.
// The goal is above 200,000 lines/s on one thread. And what logging a variables
// answer of 100,000 children costs the session that sends it.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "common/DapParamParser.h"
#include "common/Log.h"
#include "common/LogMask.h"
#include "protocol/MessageText.h"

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

// The text of a variables answer with 100,000 children of a std::vector<int>, as it is sent.
const std::string& LargeAnswerText()
{
    static const std::string text = [] {
        nlohmann::json variables = nlohmann::json::array();
        for (int i = 0; i < 100000; ++i) {
            variables.push_back({{"declaredLine", 0}, {"evaluateName", "numbers.__begin_[" + std::to_string(i) + "]"},
                {"isVarCreated", true}, {"memoryAddress", "0x00007ffff7b1e028"}, {"name", "[" + std::to_string(i) + "]"},
                {"type", "int"}, {"value", std::to_string(i)}, {"variablesReference", 0}});
        }
        return Dap::Protocol::MessageText({{"body", {{"variables", std::move(variables)}}}, {"command", "variables"},
            {"request_seq", 9}, {"seq", 10}, {"success", true}, {"type", "response"}});
    }();
    return text;
}

// The session's log line for that answer, written as it sends it.
void BM_LogAnswerOf100000Children(benchmark::State& state)
{
    LogToTempDirectory();
    const std::string& text = LargeAnswerText();
    for (auto _ : state) {
        LOGI("send ", "response", ": \n", Dap::PasswordsMasked{text});
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LogAnswerOf100000Children)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

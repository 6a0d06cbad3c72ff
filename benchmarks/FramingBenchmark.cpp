// Requests per second through the receive path of a session: cutting frames out of one
// buffer that holds 100,000 small requests and converting each into its request object,
// with the default log level (INFO), as a session runs.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <string>

#include "common/DapParamParser.h"
#include "core/MessageBuffer.h"
#include "protocol/RequestManager.h"
#include "protocol/ResponseManager.h"

namespace {

constexpr int REQUESTS = 100000;

void Prepare()
{
    static bool done = [] {
        mkdir("/tmp/ferrand-bench-logs", 0700);
        Dap::DapParamParser::GetInstance().CheckLogPath("/tmp/ferrand-bench-logs");
        Dap::RequestManager::GetInstance().Init();
        Dap::ResponseManager::GetInstance().Init();
        return true;
    }();
    (void)done;
}

const std::string& ManyRequests()
{
    static const std::string frames = [] {
        std::string all;
        for (int seq = 1; seq <= REQUESTS; ++seq) {
            std::string body = seq % 2 == 0
                ? R"({"seq":)" + std::to_string(seq) + R"(,"type":"request","command":"threads"})"
                : R"({"seq":)" + std::to_string(seq) +
                    R"(,"type":"request","command":"next","arguments":{"threadId":1,"granularity":"line"}})";
            all += Dap::GetContentLengthHeader(body) + body;
        }
        return all;
    }();
    return frames;
}

void BM_CutAndConvertRequests(benchmark::State& state)
{
    Prepare();
    for (auto _ : state) {
        Dap::MessageBuffer buffer;
        buffer.Append(ManyRequests());
        int converted = 0;
        while (buffer.Pop()) {
            ++converted;
        }
        if (converted != REQUESTS) {
            state.SkipWithError("not every request was converted");
        }
    }
    state.SetItemsProcessed(state.iterations() * REQUESTS);
}
BENCHMARK(BM_CutAndConvertRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CutFramesOnly(benchmark::State& state)
{
    Prepare();
    for (auto _ : state) {
        Dap::MessageBuffer buffer;
        buffer.Append(ManyRequests());
        int cut = 0;
        while (buffer.PopBody()) {
            ++cut;
        }
        benchmark::DoNotOptimize(cut);
    }
    state.SetItemsProcessed(state.iterations() * REQUESTS);
}
BENCHMARK(BM_CutFramesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

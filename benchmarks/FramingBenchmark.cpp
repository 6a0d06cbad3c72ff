// Requests per second through the receive path of a session: cutting frames out of one
// buffer that holds 100,000 small requests and converting each into its request object,
// with the default log level (INFO), as a session runs; and one request of 100,000
// breakpoints the same way. And the cost of input that never forms a header, which must
// grow linearly with its size.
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

// One frame of a "setBreakpoints" request for 100,000 lines, cut, logged and converted.
void BM_CutAndConvertRequestOf100000Breakpoints(benchmark::State& state)
{
    Prepare();
    static const std::string frame = [] {
        std::string body = R"({"seq":1,"type":"request","command":"setBreakpoints","arguments":{)"
                           R"("source":{"path":"/home/me/hello/hello.cpp"},"breakpoints":[)";
        for (int line = 1; line <= 100000; ++line) {
            body += (line == 1 ? "" : ",") + std::string(R"({"line":)") + std::to_string(line) + "}";
        }
        body += "]}}";
        return Dap::GetContentLengthHeader(body) + body;
    }();
    for (auto _ : state) {
        Dap::MessageBuffer buffer;
        buffer.Append(frame);
        if (buffer.Pop() == nullptr) {
            state.SkipWithError("the request was not converted");
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_CutAndConvertRequestOf100000Breakpoints)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr size_t READ_SIZE = 64 * 1024;

// Bytes that never form a header, in the 64 KB reads of a channel, each followed by the
// session's search for a frame. Near misses of the header name make the search work.
// The fitted complexity shows whether each read is searched once (N) or the whole
// input again on every read (N squared).
void BM_InputWithoutAHeader(benchmark::State& state)
{
    Prepare();
    std::string read;
    while (read.size() < READ_SIZE) {
        read += "Content-Length";
    }
    read.resize(READ_SIZE);
    const auto bytes = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        Dap::MessageBuffer buffer;
        for (size_t done = 0; done < bytes; done += read.size()) {
            buffer.Append(read);
            benchmark::DoNotOptimize(buffer.PopBody());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InputWithoutAHeader)->RangeMultiplier(2)->Range(1 << 20, 16 << 20)->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

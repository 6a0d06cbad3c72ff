// The record's estimate of what an answer holds, against what the allocator hands out
// while the answer is built.
#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <memory>
#include <string>

#include "debugger/AnswerFootprint.h"
#include "protocol/InspectionResponses.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FERRAND_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(FERRAND_TEST_ASAN)
// The sanitizer runtime's count of the bytes its allocator has handed out and not
// taken back; GCC installs no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace Dap::Protocol;

// Bytes in use on the heap; under AddressSanitizer its allocator's own count.
size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(FERRAND_TEST_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

std::unique_ptr<Response> ManyThreads()
{
    auto answer = std::make_unique<ThreadsResponse>();
    for (int i = 0; i < 20000; ++i) {
        answer->threads.push_back({i, "worker thread of the pool number " + std::to_string(i)});
    }
    return answer;
}

std::unique_ptr<Response> DeepStack()
{
    auto answer = std::make_unique<StackTraceResponse>();
    for (int i = 0; i < 3000; ++i) {
        StackFrame frame;
        frame.id = i;
        frame.name = "Recurse(int, std::vector<int> const&, std::map<int, std::string> const&)";
        frame.source.emplace();
        frame.source->name = "inspection_bench.cpp";
        frame.source->path = "/home/someone/projects/a-fairly-deep/source/tree/of/the/program/inspection_bench.cpp";
        frame.instructionPointerReference = "0x0000555555556a2f";
        answer->stackFrames.push_back(std::move(frame));
    }
    return answer;
}

// Elements of a vector of int as the adapter lists them.
std::unique_ptr<Response> VectorElements()
{
    auto answer = std::make_unique<VariablesResponse>();
    for (int i = 0; i < 20000; ++i) {
        Variable element;
        element.name = "[" + std::to_string(i) + "]";
        element.value = std::to_string(i);
        element.type = "int";
        element.evaluateName = "numbers._M_impl._M_start[" + std::to_string(i) + "]";
        element.memoryAddress = "0x000055555556aeb0";
        element.isVarCreated = true;
        answer->variables.push_back(std::move(element));
    }
    return answer;
}

std::unique_ptr<Response> LongValues()
{
    auto answer = std::make_unique<VariablesResponse>();
    for (int i = 0; i < 500; ++i) {
        Variable text;
        text.name = "text" + std::to_string(i);
        text.value = '"' + std::string(20000, 'x') + '"';
        text.type = "std::string";
        text.presentationHint.emplace().attributes = std::vector<VariableAttribute>(3);
        answer->variables.push_back(std::move(text));
    }
    return answer;
}

struct FootprintCase {
    const char* name;
    std::function<std::unique_ptr<Response>()> build;
};

class AnswerFootprintTest : public testing::TestWithParam<FootprintCase> {};

// Close enough for a budget: neither half nor twice what the answer holds.
TEST_P(AnswerFootprintTest, IsCloseToWhatTheAnswerHolds)
{
    const size_t before = HeapInUse();
    std::unique_ptr<Response> answer = GetParam().build();
    const double held = static_cast<double>(HeapInUse() - before);
    const double estimate = static_cast<double>(Dap::AnswerFootprint(*answer));
    EXPECT_GT(estimate, held * 0.8) << "held " << held;
    EXPECT_LT(estimate, held * 1.25) << "held " << held;
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerFootprintTest, testing::Values(
    FootprintCase{"ManyThreads", ManyThreads},
    FootprintCase{"DeepStack", DeepStack},
    FootprintCase{"VectorElements", VectorElements},
    FootprintCase{"LongValues", LongValues}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

/*
 * Checks source-line breakpoints against the debuggee source and its marked lines, found through
 * LineOf. The tests cover where a hit stops and which id it reports, how a condition and a hit
 * condition choose the first stopping iteration, and that a new request for a file replaces the
 * file's earlier breakpoints even when the path is spelled another way. They also cover how lines
 * are shifted for a client counting from 0, which hit conditions set an ignore count, and that a
 * request of the wrong class is refused.
 */
#include <optional>

#include "breakpoints/BreakpointFixture.h"
#include "common/CommonUtils.h"

namespace Dap::Test {
namespace {

using Protocol::StoppedReason;

TEST_F(BreakpointFixture, SourceBreakpointStopsWithItsIdAndIsAnsweredAsRequested)
{
    Prepare();
    auto response = SetBreakpointsAt({"loop"});
    ASSERT_TRUE(response);
    ASSERT_EQ(response->breakpoints.size(), 1u);
    const Protocol::Breakpoint& answered = response->breakpoints[0];
    EXPECT_TRUE(answered.verified);
    EXPECT_EQ(answered.line, LineOf("loop"));
    // The answer carries the path and line the request used and no source name, unlike a function
    // breakpoint's answer, which carries the name.
    EXPECT_EQ(answered.source->path, DEBUGGEE_BREAKPOINTS_SOURCE);
    EXPECT_FALSE(answered.source->name.has_value());

    Run();
    auto stop = NextStop();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->body.reason, StoppedReason::BREAKPOINT);
    EXPECT_EQ(stop->body.hitBreakpointIds, std::vector<int64_t>{*answered.id});
    EXPECT_EQ(StopLine(), LineOf("loop"));
}

struct ConditionCase {
    const char* name;
    std::optional<std::string> condition;
    std::optional<std::string> hitCondition;
    int64_t firstStopAt;  // the value of i at the first stop
};

class ConditionTest : public BreakpointFixture, public testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionTest, FirstStopComesAtTheRightIteration)
{
    Prepare();
    SetBreakpoints(DEBUGGEE_BREAKPOINTS_SOURCE,
        {{.line = LineOf("loop"), .condition = GetParam().condition, .hitCondition = GetParam().hitCondition}});
    Run();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(StopLine(), LineOf("loop"));
    EXPECT_EQ(Local("i"), GetParam().firstStopAt);
}

// The first hit has i == 0, as the ignoredHitCount row shows. So i == 3 stops at 3; a hit count of
// 4 skips i = 0, 1 and 2; for i > 1, the condition first holds at 2, and a hit count of 2 skips
// that one hit; >= 3 sets no ignore count, so the stop comes at 0.
INSTANTIATE_TEST_SUITE_P(Table, ConditionTest,
    testing::Values(ConditionCase{"condition", "i == 3", std::nullopt, 3},
        ConditionCase{"hitCount", std::nullopt, "4", 3}, ConditionCase{"both", "i > 1", "2", 3},
        ConditionCase{"ignoredHitCount", std::nullopt, ">= 3", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BreakpointFixture, SecondRequestForTheFileReplacesTheFirst)
{
    Prepare();
    auto first = SetBreakpointsAt({"loop", "square"});
    // Both requests name the same file, so the second deletes the first's two breakpoints before
    // anything runs.
    auto second = SetBreakpointsAt({"after loop"});
    ASSERT_TRUE(first && second);
    for (const Protocol::Breakpoint& removed : first->breakpoints) {
        EXPECT_FALSE(debugger->sbTarget.FindBreakpointByID(static_cast<lldb::break_id_t>(*removed.id)).IsValid());
    }
    Run();
    auto stop = NextStop();
    ASSERT_TRUE(stop);
    EXPECT_EQ(StopLine(), LineOf("after loop"));
    EXPECT_EQ(stop->body.hitBreakpointIds, std::vector<int64_t>{*second->breakpoints[0].id});
    std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
    // The per-file set holds ids as int, hence the narrowing of the answered id.
    EXPECT_TRUE(debugger->sourceBreakpoints[DEBUGGEE_BREAKPOINTS_SOURCE].count(
        static_cast<int>(*second->breakpoints[0].id)));
}

struct PathCase {
    const char* name;
    const char* first;
    const char* second;
    const char* key;
};

class PathKeyTest : public BreakpointFixture, public testing::WithParamInterface<PathCase> {};

// The second request names the file differently but deletes the breakpoints of the first.
TEST_P(PathKeyTest, OneFileNamedTwoWaysIsOneKey)
{
    Prepare();
    auto first = SetBreakpoints(GetParam().first, {{.line = 10}, {.line = 20}});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->breakpoints[1].line, 20);
    EXPECT_EQ(first->breakpoints[0].source->path, CommonUtils::ReplaceAll(GetParam().first, "\\", "/"));
    auto second = SetBreakpoints(GetParam().second, {});
    ASSERT_TRUE(second && second->success);
    EXPECT_TRUE(second->breakpoints.empty());
    for (const Protocol::Breakpoint& removed : first->breakpoints) {
        EXPECT_FALSE(debugger->sbTarget.FindBreakpointByID(static_cast<lldb::break_id_t>(*removed.id)).IsValid());
    }
    std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
    // The file's entry stays in the map after being emptied, under the normalized path.
    ASSERT_EQ(debugger->sourceBreakpoints.count(GetParam().key), 1u);
    EXPECT_TRUE(debugger->sourceBreakpoints[GetParam().key].empty());
}

INSTANTIATE_TEST_SUITE_P(Table, PathKeyTest,
    testing::Values(PathCase{"driveLetter", "c:\\src\\app\\main.cpp", "C:/src/app/main.cpp", "C:/src/app/main.cpp"},
        PathCase{"mixedSeparators", "D:/src\\main.cpp", "d:\\src/main.cpp", "D:/src/main.cpp"},
        PathCase{"posix", "/src/main.cpp", "/src/main.cpp", "/src/main.cpp"}, PathCase{"noPath", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// LLDB counts from 1: a client counting from 0 gets its lines moved by one, answered as sent.
TEST_F(BreakpointFixture, ZeroBasedClientLinesAreShiftedForLLDB)
{
    // The false goes with the zero-based lines below: the line sent is one under LineOf's, yet the
    // stop lands on LineOf's line.
    Prepare(false);
    const int64_t zeroBased = LineOf("after loop") - 1;
    auto response = SetBreakpoints(DEBUGGEE_BREAKPOINTS_SOURCE, {{.line = zeroBased}});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->breakpoints[0].line, zeroBased);
    Run();
    ASSERT_TRUE(NextStop());
    EXPECT_EQ(StopLine(), LineOf("after loop"));
}

TEST_F(BreakpointFixture, HitConditionSetsTheIgnoreCountOnlyForPositiveWholeNumbers)
{
    Prepare();
    const std::pair<const char*, uint32_t> cases[] = {
        {"3", 2}, {"1", 0}, {"0", 0}, {"-1", 0}, {">= 3", 0}, {"abc", 0}, {"99999999999", 0}};
    for (const auto& [hitCondition, ignoreCount] : cases) {
        // Each pass sends a new request for the same file, which replaces the last one, so the
        // lookup sees only this pass's breakpoint.
        auto response = SetBreakpoints(DEBUGGEE_BREAKPOINTS_SOURCE, {{.line = LineOf("loop"), .hitCondition = hitCondition}});
        ASSERT_TRUE(response);
        lldb::SBBreakpoint breakpoint =
            debugger->sbTarget.FindBreakpointByID(static_cast<lldb::break_id_t>(*response->breakpoints[0].id));
        EXPECT_EQ(breakpoint.GetIgnoreCount(), ignoreCount) << hitCondition;
    }
}

TEST_F(BreakpointFixture, RequestOfAnotherClassIsRefused)
{
    Prepare();
    auto response = Call<Protocol::SetBreakpointsResponse>(&LLDBApiDebugger::SetBreakpoints,
        std::make_unique<Protocol::SetFunctionBreakpointsRequest>());
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->success);
    EXPECT_EQ(response->message, "ERROR: SetBreakpointsRequest Pointer conversion failed.");
}

}  // namespace
}  // namespace Dap::Test

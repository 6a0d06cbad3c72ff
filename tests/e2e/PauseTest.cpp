// A user's pause always ends in a stopped event with reason "pause": while a
// step runs that LLDB carries out with breakpoints of its own, and when the
// pause follows a continue before LLDB has said that the debuggee runs.
#include "e2e/StopsFixture.h"

namespace Dap::Test {
namespace {

class PauseTest : public StopsFixture {
protected:
    // Stops on the line before the endless loop and steps onto the loop's line.
    int StopOnTheLoop()
    {
        Start("spin", {"before spin"});
        const int thread = StopBody().value("threadId", 0);
        Ok("next", {{"threadId", thread}});
        Json step = StopBody();
        EXPECT_EQ(step.value("reason", ""), "step");
        EXPECT_EQ(TopFrame(thread).second, LineOf("spin"));
        return thread;
    }

    void ExpectPauseStop(int thread)
    {
        Json stop = StopBody();
        EXPECT_EQ(stop.value("reason", ""), "pause") << stop.dump();
        EXPECT_EQ(stop.value("threadId", 0), thread) << stop.dump();
        ExpectNoInternalIds(stop);
        EXPECT_EQ(TopFrame(thread).second, LineOf("spin"));
    }

    // Drops the continued events that arrived so far: the next one belongs to the next resume.
    void ForgetContinued()
    {
        while (client.WaitEvent("continued", std::chrono::milliseconds(0))) {
        }
    }
};

constexpr int ROUNDS = 3;

// A step over a line that loops on itself never ends by itself; LLDB runs it with
// breakpoints of its own at the loop's branch, where the pause may meet it.
class PauseDuringStepTest : public PauseTest, public testing::WithParamInterface<int> {};

TEST_P(PauseDuringStepTest, PauseWhileSteppingOverAnEndlessLoopStops)
{
    const int thread = StopOnTheLoop();
    for (int round = 0; round < ROUNDS; ++round) {
        ForgetContinued();
        Ok("next", {{"threadId", thread}});
        ASSERT_TRUE(client.WaitEvent("continued"));
        Ok("pause", {{"threadId", thread}});
        ExpectPauseStop(thread);
    }
}

// Ten fresh sessions: how LLDB's step meets the pause differs from run to run.
INSTANTIATE_TEST_SUITE_P(Sessions, PauseDuringStepTest, testing::Range(0, 10));

// Function breakpoints that the spinning debuggee never reaches; replacing them
// gives the listener a queue of breakpoint events to work through before it can
// hear that the debuggee runs again.
nlohmann::json UnreachedFunctionBreakpoints()
{
    nlohmann::json breakpoints = nlohmann::json::array();
    for (int copy = 0; copy < 10; ++copy) {
        for (const char* name : {"Visit", "Crash", "Worker", "ShortLived", "RunThreads"}) {
            breakpoints.push_back({{"name", name}});
        }
    }
    return breakpoints;
}

// The pause is sent with the continue, before LLDB's running event can have been heard.
TEST_F(PauseTest, PauseRightAfterContinueIsNotRefused)
{
    const int thread = StopOnTheLoop();
    for (int round = 0; round < ROUNDS; ++round) {
        const int replaced = client.Request("setFunctionBreakpoints", {{"breakpoints", UnreachedFunctionBreakpoints()}});
        const int resumed = client.Request("continue", {{"threadId", thread}});
        const int paused = client.Request("pause", {{"threadId", thread}});
        auto answers = {client.WaitResponse(replaced), client.WaitResponse(resumed), client.WaitResponse(paused)};
        for (const auto& answer : answers) {
            ASSERT_TRUE(answer);
            ASSERT_TRUE(answer->value("success", false)) << answer->dump();
        }
        ExpectPauseStop(thread);
    }
}

}  // namespace
}  // namespace Dap::Test

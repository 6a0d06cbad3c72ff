// A user's pause always ends in a stopped event with reason "pause": while a
// step runs that LLDB carries out with breakpoints of its own, and when the
// pause follows a continue before LLDB has said that the debuggee runs. A pause
// that meets a breakpoint ends in one stop, and the session goes on.
#include <thread>

#include "e2e/StopsFixture.h"

namespace Dap::Test {
namespace {

class PauseTest : public StopsFixture {
protected:
    void ExpectPauseStop(int thread)
    {
        Json stop = StopBody();
        EXPECT_EQ(stop.value("reason", ""), "pause") << stop.dump();
        EXPECT_EQ(stop.value("threadId", 0), thread) << stop.dump();
        ExpectNoInternalIds(stop);
        EXPECT_EQ(TopFrame(thread).second, LineOf("spin"));
    }

    // Whether the thread's stack has a frame of the function (a paused worker may be in a call of libc).
    bool StackShows(int thread, const std::string& function)
    {
        auto trace = Ok("stackTrace", {{"threadId", thread}, {"startFrame", 0}, {"levels", 20}});
        for (const Json& frame : trace ? (*trace)["body"]["stackFrames"] : Json::array()) {
            if (frame.value("name", "") == function) {
                return true;
            }
        }
        return false;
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

struct MeetingCase {
    const char* name;
    const char* condition;  // of the breakpoint the worker passes; empty for none
    int rounds;
};

class PauseMeetsBreakpointTest : public PauseTest, public testing::WithParamInterface<MeetingCase> {
protected:
    // A bound that shows a hang (a pause or a stop that never comes): both take
    // milliseconds, and seconds in the sanitizer build on a busy machine.
    static constexpr auto ANSWER_WAIT = std::chrono::seconds(30);

    // The pause is answered at once: success, or refused because a stop came first.
    void Pause(int thread)
    {
        const int paused = client.Request("pause", {{"threadId", thread}});
        auto answer = client.WaitResponse(paused, ANSWER_WAIT);
        ASSERT_TRUE(answer) << "pause not answered";
        if (!answer->value("success", false)) {
            EXPECT_EQ(answer->value("message", ""), "ERROR: Debuggee is already in paused state, return directly!");
        }
    }

    // Exactly one stop, after which the session answers as at any stop.
    Json ExpectOneStop(int worker)
    {
        auto stopped = client.WaitEvent("stopped", ANSWER_WAIT);
        EXPECT_TRUE(stopped) << "no stopped event";
        auto threads = Ok("threads");
        EXPECT_TRUE(threads && (*threads)["body"]["threads"].size() == 2) << (threads ? threads->dump() : "");
        EXPECT_TRUE(StackShows(worker, "Tick"));
        EXPECT_FALSE(client.WaitEvent("stopped", std::chrono::milliseconds(0))) << "a second stop";
        return stopped ? (*stopped)["body"] : Json::object();
    }
};

// A worker passes a breakpoint about once a millisecond while the client alternates
// continue and pause, the pause up to 3 ms after the continue's answer: again and
// again the pause meets the breakpoint's stop on its way to the client, or, where
// the breakpoint's condition is false, a stop that LLDB resumes by itself.
TEST_P(PauseMeetsBreakpointTest, EveryRoundEndsInOneStop)
{
    Start("tick", {"tick"});
    const int worker = StopBody().value("threadId", 0);
    Json breakpoint = {{"line", LineOf("tick")}};
    if (*GetParam().condition != '\0') {
        breakpoint["condition"] = GetParam().condition;
    }
    auto set = Ok("setBreakpoints", {{"source", {{"path", DEBUGGEE_STOPS_SOURCE}}}, {"breakpoints", {breakpoint}}});
    ASSERT_TRUE(set);
    const Json userIds = {(*set)["body"]["breakpoints"][0].value("id", 0)};
    for (int round = 0; round < GetParam().rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ForgetContinued();
        ASSERT_TRUE(Ok("continue", {{"threadId", worker}}));
        std::this_thread::sleep_for(std::chrono::microseconds(round * 10 % 3000));
        Pause(worker);
        Json stop = ExpectOneStop(worker);
        // A breakpoint whose condition is false never names itself, not even when the pause stopped there.
        if (stop.value("reason", "") == "breakpoint" && *GetParam().condition == '\0') {
            EXPECT_EQ(stop.value("hitBreakpointIds", Json::array()), userIds) << stop.dump();
        } else {
            EXPECT_EQ(stop.value("reason", ""), "pause") << stop.dump();
        }
        EXPECT_EQ(stop.value("threadId", 0), worker) << stop.dump();
    }
    EXPECT_FALSE(client.WaitEvent("stopped", std::chrono::milliseconds(100))) << "a late second stop";
    EXPECT_EQ(StopCount(), GetParam().rounds + 1);
}

INSTANTIATE_TEST_SUITE_P(Breakpoints, PauseMeetsBreakpointTest,
    // LLDB takes about 0.1 s to find a condition false, so nearly every pause meets such a stop.
    testing::Values(MeetingCase{"Unconditional", "", 300}, MeetingCase{"FalseCondition", "ticks < 0", 50}),
    [](const testing::TestParamInfo<MeetingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dap::Test

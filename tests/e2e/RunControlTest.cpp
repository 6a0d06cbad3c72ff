// Steps and continues are refused while the program runs or while an earlier resume
// has not yet stopped, so that LLDB is never asked to resume a program it runs: in
// bursts of steps, as a client sends them while its step key is pressed over and over
// or held down, every step is either taken, and ends in one stop, or refused so, and
// the adapter goes on answering.
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <vector>

#include "e2e/StopsFixture.h"

namespace Dap::Test {
namespace {

const std::string ALREADY_RUNNING = "ERROR: the debuggee is already running!";

class RunControlTest : public StopsFixture {
protected:
    // Every request that resumes the thread is refused as one for a running program.
    void ExpectResumesRefused(int thread)
    {
        for (const char* command : {"next", "stepIn", "stepOut", "continue"}) {
            auto response = client.Call(command, {{"threadId", thread}});
            ASSERT_TRUE(response) << command << " not answered";
            EXPECT_FALSE(response->value("success", true)) << command;
            EXPECT_EQ(response->value("message", ""), ALREADY_RUNNING) << command;
        }
    }

    // The hot loop stopped at the first pass of its breakpoint line, which then keeps
    // the breakpoint with the condition, or none when that is empty; the stopped thread.
    int StopInTheHotLoop(const std::string& condition)
    {
        EXPECT_TRUE(Initialize().value("success", false));
        Ok("launch", {{"program", DEBUGGEE_HOTLOOP}});
        const Json pass = {{"line", LineOfMarker(DEBUGGEE_HOTLOOP_SOURCE, "BREAK pass")}};
        Ok("setBreakpoints", {{"source", {{"path", DEBUGGEE_HOTLOOP_SOURCE}}}, {"breakpoints", {pass}}});
        Ok("configurationDone");
        const int thread = StopBody().value("threadId", 0);
        Json kept = Json::array();
        if (!condition.empty()) {
            kept.push_back({{"line", pass["line"]}, {"condition", condition}});
        }
        Ok("setBreakpoints", {{"source", {{"path", DEBUGGEE_HOTLOOP_SOURCE}}}, {"breakpoints", kept}});
        return thread;
    }

    // For the time given, sends a group of "next" requests for the thread back to back,
    // then waits as long as the pause says (reading what comes meanwhile); their seqs.
    std::vector<int> SendSteps(int thread, std::chrono::seconds duration, int group,
        const std::function<std::chrono::milliseconds()>& pause)
    {
        std::vector<int> seqs;
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            for (int i = 0; i < group; ++i) {
                seqs.push_back(client.Request("next", {{"threadId", thread}}));
            }
            client.WaitFor([](const Json&) { return false; }, pause());
        }
        return seqs;
    }

    // Every step is answered, taken or refused as a step of a running program, and each
    // taken one ends in exactly one stop (after the first stop, where the steps began);
    // the session then answers "threads" with the thread. The number of taken steps.
    int ExpectEachStepTakenOrRefused(const std::vector<int>& seqs, int thread)
    {
        int taken = 0;
        std::map<std::string, int> otherAnswers;
        for (int seq : seqs) {
            auto response = client.WaitResponse(seq);
            if (!response) {
                ADD_FAILURE() << "step " << seq << " not answered";
                return taken;
            }
            if (response->value("success", false)) {
                ++taken;
            } else if (const std::string message = response->value("message", ""); message != ALREADY_RUNNING) {
                ++otherAnswers[message];
            }
        }
        EXPECT_TRUE(otherAnswers.empty()) << "steps refused otherwise: " << Json(otherAnswers).dump();
        while (StopCount() < taken + 1 && client.WaitEvent("stopped")) {
        }
        EXPECT_EQ(StopCount(), taken + 1) << taken << " steps taken";
        auto threads = Ok("threads");
        bool listed = false;
        for (const Json& listedThread : threads ? (*threads)["body"]["threads"] : Json::array()) {
            listed = listed || listedThread.value("id", 0) == thread;
        }
        EXPECT_TRUE(listed) << (threads ? threads->dump() : "no threads answer");
        return taken;
    }
};

class RunningTest;

struct RunningCase {
    const char* name;
    // Makes the program run; the thread that the requests name.
    int (*start)(RunningTest& test);
};

void PrintTo(const RunningCase& param, std::ostream* out)
{
    *out << param.name;
}

class RunningTest : public RunControlTest, public testing::WithParamInterface<RunningCase> {
public:
    // The program started without a breakpoint: it spins for ever.
    static int Launched(RunningTest& test)
    {
        test.Start("spin");
        return 1;
    }

    // Right after the answer to a step that never ends by itself, before LLDB can have
    // said that the program runs.
    static int Stepping(RunningTest& test)
    {
        const int thread = test.StopOnTheLoop();
        test.Ok("next", {{"threadId", thread}});
        return thread;
    }

    // LLDB stops the program at every pass of a breakpoint, finds its condition false
    // and resumes it by itself.
    static int ThroughAFalseCondition(RunningTest& test)
    {
        test.LaunchThroughACondition();
        return 1;
    }
};

// Refused until the program has stopped, after which a step is taken again.
TEST_P(RunningTest, ResumesAreRefusedUntilTheProgramStops)
{
    const int thread = GetParam().start(*this);
    ASSERT_FALSE(HasFatalFailure());
    ExpectResumesRefused(thread);
    Ok("pause", {{"threadId", thread}});
    EXPECT_EQ(StopBody().value("reason", ""), "pause");
    Ok("next", {{"threadId", thread}});
}

INSTANTIATE_TEST_SUITE_P(Situations, RunningTest,
    testing::Values(RunningCase{"RightAfterTheLaunch", &RunningTest::Launched},
        RunningCase{"WhileAStepHasNotStopped", &RunningTest::Stepping},
        RunningCase{"WhileRunningThroughAFalseCondition", &RunningTest::ThroughAFalseCondition}),
    [](const testing::TestParamInfo<RunningCase>& info) { return std::string(info.param.name); });

// Groups of ten steps with pauses of up to 0.3 s, each step over a call that passes a
// breakpoint whose condition is false. Steps used to reach LLDB while it still worked
// on the last stop or ran on after the false condition: several in every few seconds
// were taken without a stop of their own, and such bursts crashed the adapter within
// a minute.
TEST_F(RunControlTest, BurstsOfStepsAreEachTakenOrRefused)
{
    const int thread = StopInTheHotLoop("passes < 0");
    std::mt19937 random(60);
    std::uniform_int_distribution<int> milliseconds(0, 300);
    const std::vector<int> seqs = SendSteps(thread, std::chrono::seconds(4), 10,
        [&] { return std::chrono::milliseconds(milliseconds(random)); });
    EXPECT_GT(ExpectEachStepTakenOrRefused(seqs, thread), 0);
}

// One step per 33 ms, as a held-down key repeats: steps go on being taken.
TEST_F(RunControlTest, AHeldStepKeyKeepsStepping)
{
    const int thread = StopInTheHotLoop("");
    const std::vector<int> seqs =
        SendSteps(thread, std::chrono::seconds(2), 1, [] { return std::chrono::milliseconds(33); });
    EXPECT_GT(ExpectEachStepTakenOrRefused(seqs, thread), 1);
}

}  // namespace
}  // namespace Dap::Test

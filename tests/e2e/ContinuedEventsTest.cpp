// "continued" tells the client that a program it saw stopped goes on: one after the
// start and one after each stop it was told of, however often LLDB stops and resumes
// the program by itself in between (a breakpoint whose condition is false stops it at
// every pass, hundreds of times a second).
#include <vector>

#include "e2e/SessionFixture.h"
#include "e2e/StopsFixture.h"

namespace Dap::Test {
namespace {

constexpr auto RUN_TIME = std::chrono::seconds(1);

class ContinuedEventsTest : public SessionFixture {
protected:
    void SetUp() override { StartAdapter(); }

    // Drops what arrives within the time: the passes through the condition meanwhile.
    void RunFor(std::chrono::milliseconds time)
    {
        client.WaitFor([](const Json&) { return false; }, time);
    }

    void PauseAndWaitForTheStop()
    {
        auto paused = client.Call("pause", {{"threadId", 1}});
        ASSERT_TRUE(paused && paused->value("success", false)) << (paused ? paused->dump() : "no response");
        ASSERT_TRUE(NextStop());
    }

    // The "continued" events of the history between consecutive "stopped" events (and
    // before the first and after the last).
    std::vector<int> ContinuedBetweenStops() const
    {
        std::vector<int> counts{0};
        for (const Json& message : client.History()) {
            const std::string event = message.value("event", "");
            if (event == "stopped") {
                counts.push_back(0);
            } else if (event == "continued") {
                ++counts.back();
            }
        }
        return counts;
    }
};

TEST_F(ContinuedEventsTest, OneContinuedAfterTheStartAndAfterEachStopThroughAFalseCondition)
{
    ASSERT_NO_FATAL_FAILURE(LaunchThroughACondition());
    RunFor(RUN_TIME);
    ASSERT_NO_FATAL_FAILURE(PauseAndWaitForTheStop());
    auto resumed = client.Call("continue", {{"threadId", 1}});
    ASSERT_TRUE(resumed && resumed->value("success", false));
    ASSERT_TRUE(client.WaitEvent("continued"));
    RunFor(RUN_TIME);
    ASSERT_NO_FATAL_FAILURE(PauseAndWaitForTheStop());

    EXPECT_EQ(ContinuedBetweenStops(), std::vector<int>({1, 1, 0}));
}

// "continued" names the thread the request resumed: the stepped one, or for a resume
// of every thread the one the client was shown stopped (at the start, the program's
// only thread). A client that clears a thread's running mark only for the thread
// named shows the others as running while they stand.
class ContinuedThreadTest : public StopsFixture {
protected:
    int ContinuedThread()
    {
        auto continued = client.WaitEvent("continued");
        EXPECT_TRUE(continued) << "no continued event";
        return continued ? (*continued)["body"].value("threadId", 0) : 0;
    }
};

TEST_F(ContinuedThreadTest, NamesTheSteppedThreadOrTheOneShownStopped)
{
    ASSERT_NO_FATAL_FAILURE(Start("pair", {"tick"}));
    EXPECT_EQ(ContinuedThread(), 1);
    const int worker = StopBody().value("threadId", 0);
    ASSERT_NE(worker, 1);
    Ok("continue", {{"threadId", worker}});
    EXPECT_EQ(ContinuedThread(), worker);
    ASSERT_EQ(StopBody().value("threadId", 0), worker);
    Ok("next", {{"threadId", 1}, {"granularity", "instruction"}});
    EXPECT_EQ(ContinuedThread(), 1);
    const Json stepped = StopBody();
    ASSERT_EQ(stepped.value("threadId", 0), 1) << stepped.dump();
    Ok("continue", {{"threadId", 1}});
    EXPECT_EQ(ContinuedThread(), 1);
}

}  // namespace
}  // namespace Dap::Test

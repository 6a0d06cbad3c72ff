// Every way the debuggee stops reaches the client as a stopped event that names
// the thread that stopped: one-shot breakpoints, traps the program raises itself,
// crashes in other threads; and the thread list shows every live thread.
#include <algorithm>

#include "e2e/StopsFixture.h"

namespace Dap::Test {
namespace {

class StopEventsTest : public StopsFixture {
protected:
    int StopCount() const
    {
        const auto& history = client.History();
        return static_cast<int>(std::count_if(history.begin(), history.end(), [](const Json& message) {
            return message.value("type", "") == "event" && message.value("event", "") == "stopped";
        }));
    }

    std::vector<int> ThreadIds()
    {
        std::vector<int> ids;
        auto threads = Ok("threads");
        for (const Json& thread : threads ? (*threads)["body"]["threads"] : Json::array()) {
            ids.push_back(thread.value("id", 0));
        }
        return ids;
    }
};

// LLDB deletes a one-shot breakpoint as it stops there, so the stop comes without its id.
TEST_F(StopEventsTest, OneShotFunctionBreakpointStopsOnceAndIsReported)
{
    Start("twice", {}, Json::array({{{"name", "Visit"}, {"hitOnce", true}}}));
    Json stop = StopBody();
    EXPECT_EQ(stop.value("reason", ""), "breakpoint") << stop.dump();
    ExpectNoInternalIds(stop);
    const int thread = stop.value("threadId", 0);
    EXPECT_EQ(TopFrame(thread).first, "Visit");
    auto paused = client.Call("pause", {{"threadId", thread}});
    EXPECT_EQ(paused->value("message", ""), "ERROR: Debuggee is already in paused state, return directly!");

    Ok("continue", {{"threadId", thread}});
    auto exited = client.WaitEvent("exited");
    ASSERT_TRUE(exited);
    EXPECT_EQ((*exited)["body"].value("exitCode", -1), 0);
    EXPECT_EQ(StopCount(), 1);
}

struct TrapCase {
    const char* mode;
};

class TrapTest : public StopEventsTest, public testing::WithParamInterface<TrapCase> {};

// A trap the program raises itself is the program's stop, not LLDB's: the client
// hears of it as a signal and can go on.
TEST_P(TrapTest, TrapRaisedByTheProgramIsReported)
{
    Start(GetParam().mode);
    Json stop = StopBody();
    EXPECT_EQ(stop.value("reason", ""), "exception") << stop.dump();
    EXPECT_EQ(stop.value("description", ""), "SIGTRAP") << stop.dump();
    EXPECT_EQ(stop.value("threadId", 0), 1);
    Ok("continue", {{"threadId", 1}});
    EXPECT_TRUE(client.WaitEvent("exited"));
}

INSTANTIATE_TEST_SUITE_P(Traps, TrapTest, testing::Values(TrapCase{"trap"}, TrapCase{"debugtrap"}),
    [](const testing::TestParamInfo<TrapCase>& info) { return std::string(info.param.mode); });

// After a stop in main, the crash of a worker names the worker, whose stack shows the crash.
TEST_F(StopEventsTest, CrashInAWorkerNamesTheWorker)
{
    Start("crash", {"before crash"});
    Json first = StopBody();
    EXPECT_EQ(first.value("threadId", 0), 1);
    Ok("continue", {{"threadId", 1}});
    Json crash = StopBody();
    EXPECT_EQ(crash.value("reason", ""), "exception") << crash.dump();
    EXPECT_EQ(crash.value("description", ""), "SIGSEGV: Segmentation fault.");
    const int worker = crash.value("threadId", 0);
    EXPECT_NE(worker, 1);
    EXPECT_EQ(TopFrame(worker), std::make_pair(std::string("Crash"), LineOf("crash")));
}

// LLDB does not renumber its threads: once two have ended, the live ones have ids beyond the thread count.
TEST_F(StopEventsTest, ThreadsListsEveryLiveThreadAfterOthersEnded)
{
    Start("threads", {"threads alive", "worker"});
    Json alive = StopBody();
    EXPECT_EQ(ThreadIds().size(), 3u);
    Ok("continue", {{"threadId", alive.value("threadId", 0)}});
    Json worker = StopBody();
    const int stopped = worker.value("threadId", 0);
    EXPECT_EQ(TopFrame(stopped).first, "Worker");
    std::vector<int> ids = ThreadIds();
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 1), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), stopped), ids.end()) << "stopped thread " << stopped;
}

}  // namespace
}  // namespace Dap::Test

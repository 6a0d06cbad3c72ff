// Every way the debuggee stops reaches the client as a stopped event that names
// the thread that stopped: breakpoints that stop once, traps the program raises itself,
// crashes in other threads; and the thread list shows every live thread.
#include <algorithm>

#include "e2e/StopsFixture.h"

namespace Dap::Test {
namespace {

class StopEventsTest : public StopsFixture {
protected:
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

struct HitOnceCase {
    const char* name;
    bool function;  // a function breakpoint on Visit, else a source breakpoint on the line that calls it
    const char* condition;
    const char* hitCondition;
    int visitsAtStop;  // calls of Visit before the stop
};

class HitOnceTest : public StopEventsTest, public testing::WithParamInterface<HitOnceCase> {
protected:
    // The breakpoint the row asks for, with hitOnce; its id.
    int StartWithHitOnceBreakpoint()
    {
        const HitOnceCase& row = GetParam();
        Json breakpoint = {{"hitOnce", true}};
        breakpoint.update(row.function ? Json{{"name", "Visit"}} : Json{{"line", LineOf("loop")}});
        if (*row.condition != '\0') {
            breakpoint["condition"] = row.condition;
        }
        if (*row.hitCondition != '\0') {
            breakpoint["hitCondition"] = row.hitCondition;
        }
        EXPECT_TRUE(Initialize().value("success", false));
        Ok("launch", {{"program", DEBUGGEE_STOPS}, {"args", {"loop"}}});
        Json source = {{"path", DEBUGGEE_STOPS_SOURCE}};
        auto sourceSet = Ok("setBreakpoints", {{"source", source}, {"breakpoints", Json::array()}});
        auto functionSet = Ok("setFunctionBreakpoints", {{"breakpoints", Json::array()}});
        auto set = Ok(row.function ? "setFunctionBreakpoints" : "setBreakpoints",
            row.function ? Json{{"breakpoints", {breakpoint}}} : Json{{"source", source}, {"breakpoints", {breakpoint}}});
        Ok("configurationDone");
        return set ? (*set)["body"]["breakpoints"][0].value("id", 0) : 0;
    }
};

// A breakpoint with hitOnce on a line or a function that the loop passes ten times
// stops once, where its conditions say, and names itself as an ordinary breakpoint of
// its kind does; the client then hears that it is gone, and the program runs to its end.
TEST_P(HitOnceTest, StopsOnceAndNamesItself)
{
    const HitOnceCase& row = GetParam();
    const int id = StartWithHitOnceBreakpoint();
    Json stop = StopBody();
    EXPECT_EQ(stop.value("reason", ""), row.function ? "function breakpoint" : "breakpoint") << stop.dump();
    EXPECT_EQ(stop.value("hitBreakpointIds", Json::array()), Json::array({id})) << stop.dump();
    const int thread = stop.value("threadId", 0);
    EXPECT_EQ(ValueAtTop(thread, "visits"), std::to_string(row.visitsAtStop));
    auto paused = client.Call("pause", {{"threadId", thread}});
    EXPECT_EQ(paused ? paused->value("message", "") : "", "ERROR: Debuggee is already in paused state, return directly!");

    auto removed = client.WaitFor([id](const Json& message) {
        return message.value("event", "") == "breakpoint" && message["body"].value("reason", "") == "removed" &&
            message["body"]["breakpoint"].value("id", 0) == id;
    });
    EXPECT_TRUE(removed) << "no removed event for breakpoint " << id;
    Ok("continue", {{"threadId", thread}});
    auto exited = client.WaitEvent("exited");
    ASSERT_TRUE(exited);
    EXPECT_EQ((*exited)["body"].value("exitCode", -1), 0);
    EXPECT_EQ(StopCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HitOnceTest,
    testing::Values(HitOnceCase{"Source", false, "", "", 0}, HitOnceCase{"SourceWithCondition", false, "visits == 5", "", 5},
        HitOnceCase{"SourceWithHitCondition", false, "", "4", 3}, HitOnceCase{"Function", true, "", "", 0},
        HitOnceCase{"FunctionWithCondition", true, "visits == 5", "", 5},
        HitOnceCase{"FunctionWithHitCondition", true, "", "4", 3}),
    [](const testing::TestParamInfo<HitOnceCase>& info) { return std::string(info.param.name); });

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

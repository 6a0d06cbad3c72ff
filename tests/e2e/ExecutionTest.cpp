// Stopping, listing threads and stepping through a program that names two
// threads, stops itself with SIGUSR1 and then writes one trace line per statement.
#include "e2e/SessionFixture.h"

namespace Dap::Test {
namespace {

class ExecutionTest : public SessionFixture {
protected:
    void SetUp() override
    {
        StartAdapter();
        trace = dir.File("trace.txt");
    }

    // Sends the request and returns the stopped event it leads to.
    Json StopAfter(const std::string& command, const Json& arguments)
    {
        auto response = client.Call(command, arguments);
        EXPECT_TRUE(response && response->value("success", false)) << command;
        auto stopped = NextStop();
        return stopped ? (*stopped)["body"] : Json();
    }

    // A pause with the thread id succeeds and the program stops for it.
    void ExpectPauseWith(const Json& threadId)
    {
        auto pause = client.Call("pause", {{"threadId", threadId}});
        ASSERT_TRUE(pause && pause->value("success", false)) << (pause ? pause->dump() : "no answer");
        auto paused = NextStop();
        ASSERT_TRUE(paused);
        EXPECT_EQ((*paused)["body"].value("reason", ""), "pause");
    }

    std::string trace;
};

TEST_F(ExecutionTest, StopsAtEntryListsThreadsAndSteps)
{
    LaunchAndStart({{"program", DEBUGGEE_NAMEDTHREADS}, {"args", {trace}}, {"stopAtEntry", true}});
    auto entry = NextStop();
    ASSERT_TRUE(entry);
    EXPECT_EQ((*entry)["body"], Json::parse(R"({"reason": "exception", "description": "SIGSTOP: Stop.",
        "threadId": 1, "allThreadsStopped": true})"));

    Json signal = StopAfter("continue", {{"threadId", 1}});
    EXPECT_EQ(signal.value("description", ""), "SIGUSR1");
    auto threads = client.Call("threads");
    ASSERT_TRUE(threads);
    EXPECT_EQ((*threads)["body"]["threads"], Json::parse(R"([{"id": 1, "name": "namedthreads"},
        {"id": 2, "name": "worker1"}, {"id": 3, "name": "Thread 3"}])"));

    const int thread = signal.value("threadId", 0);
    const std::string pid = ReadFile(trace);
    const std::pair<const char*, const char*> steps[] = {{"stepOut", ""}, {"next", "one\n"}, {"stepIn", "one\n"},
        {"stepOut", "one\ntwo\n"}, {"next", "one\ntwo\nthree\n"}};
    for (const auto& [command, traceAfter] : steps) {
        Json stop = StopAfter(command, {{"threadId", thread}});
        EXPECT_EQ(stop.value("reason", ""), "step") << command;
        EXPECT_EQ(stop.value("threadId", 0), thread) << command;
        EXPECT_EQ(ReadFile(trace), pid + traceAfter) << command;
    }
}

// While the program runs, "threads" lists what LLDB holds: the main thread after the
// start, or the threads of the last stop, named as that stop named them. A client picks
// one of them to pause the program.
TEST_F(ExecutionTest, ThreadsWhileRunningAfterTheStartAreTheMainThreadWhichPauses)
{
    const Json mainThread = Json::parse(R"([{"id": 1, "name": "spinner"}])");
    const std::string ticks = dir.File("ticks");
    LaunchAndStart({{"program", DEBUGGEE_SPINNER}, {"args", {ticks}}});
    ASSERT_TRUE(client.WaitEvent("continued"));
    ASSERT_TRUE(KeepsGrowing(ticks));
    auto running = client.Call("threads");
    ASSERT_TRUE(running && running->value("success", false));
    EXPECT_EQ((*running)["body"]["threads"], mainThread);
    ExpectPauseWith(mainThread[0]["id"]);
    EXPECT_EQ((*client.Call("threads"))["body"]["threads"], mainThread);
}

TEST_F(ExecutionTest, ThreadsWhileRunningAfterAStopAreThatStopsOneOfWhichPauses)
{
    const Json lastStop = Json::parse(R"([{"id": 1, "name": "namedthreads"}, {"id": 2, "name": "worker1"},
        {"id": 3, "name": "Thread 3"}])");
    LaunchAndStart({{"program", DEBUGGEE_NAMEDTHREADS}, {"args", {trace}}});
    ASSERT_TRUE(NextStop());
    EXPECT_EQ((*client.Call("threads"))["body"]["threads"], lastStop);
    while (client.WaitEvent("continued", std::chrono::milliseconds(0))) {
    }
    ASSERT_TRUE(client.Call("continue", {{"threadId", 1}})->value("success", false));
    ASSERT_TRUE(client.WaitEvent("continued"));
    auto running = client.Call("threads");
    ASSERT_TRUE(running && running->value("success", false));
    EXPECT_EQ((*running)["body"]["threads"], lastStop);
    ExpectPauseWith(lastStop[1]["id"]);
}

TEST_F(ExecutionTest, ContinueAndPauseRefuseWhatTheDebuggeeAlreadyDoes)
{
    LaunchAndStart({{"program", DEBUGGEE_NAMEDTHREADS}, {"args", {trace}}});
    ASSERT_TRUE(NextStop());
    // The launch's own "continued" arrived before this stop: only the next one says the continue began.
    while (client.WaitEvent("continued", std::chrono::milliseconds(0))) {
    }
    ASSERT_TRUE(client.Call("continue", {{"threadId", 1}})->value("success", false));
    ASSERT_TRUE(client.WaitEvent("continued"));
    auto again = client.Call("continue", {{"threadId", 1}});
    EXPECT_EQ(again->value("success", true), false);
    EXPECT_EQ(again->value("message", ""), "ERROR: the debuggee is already running!");

    ASSERT_TRUE(client.Call("pause", {{"threadId", 1}})->value("success", false));
    auto paused = NextStop();
    ASSERT_TRUE(paused);
    EXPECT_EQ((*paused)["body"].value("description", ""), "SIGINT: Interrupt.");
    auto second = client.Call("pause", {{"threadId", 1}});
    EXPECT_EQ(second->value("success", true), false);
    EXPECT_EQ(second->value("message", ""), "ERROR: Debuggee is already in paused state, return directly!");
}

// The session hears of the exit first; the adapter still answers and then ends with 0.
TEST_F(ExecutionTest, DisconnectEndsTheDebuggeeAndTheAdapter)
{
    LaunchAndStart({{"program", DEBUGGEE_NAMEDTHREADS}, {"args", {trace}}});
    ASSERT_TRUE(NextStop());
    const pid_t pid = std::stoi(ReadFile(trace).substr(4));
    auto response = client.Call("disconnect");
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->value("success", false));
    EXPECT_EQ(client.WaitExit(), 0);
    EXPECT_TRUE(WaitProcessEnd(pid));
}

}  // namespace
}  // namespace Dap::Test

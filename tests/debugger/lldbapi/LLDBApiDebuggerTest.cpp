// The LLDB back end on real debuggees, with the test as its message thread.
#include "common/DapParamParser.h"
#include "debugger/TimeTravelDebugManager.h"
#include "debugger/lldbapi/DebuggerFixture.h"
#include "support/ProcessWatch.h"

namespace Dap::Test {
namespace {

using Protocol::StoppedReason;

class LLDBApiDebuggerTest : public DebuggerFixture {};

TEST_F(LLDBApiDebuggerTest, RefusesRequestsBeforeInitializeAndUnknownCommandsWithoutAnswer)
{
    EXPECT_EQ(debugger->OnDapRequest(std::make_unique<Protocol::ThreadsRequest>()), -2);
    EXPECT_EQ(debugger->OnDapRequest(std::make_unique<Protocol::TerminateRequest>()), -1);
    EXPECT_EQ(debugger->OnDapRequest(nullptr), -1);
    EXPECT_EQ(handler->Count(), 0U);
    ASSERT_TRUE(Initialize()->success);
    EXPECT_EQ(debugger->OnDapRequest(std::make_unique<Protocol::TerminateRequest>()), -1);
    EXPECT_EQ(handler->Count(), 1U);
}

TEST_F(LLDBApiDebuggerTest, SecondInitializeFailsWhileTheListenerRuns)
{
    auto first = Initialize();
    ASSERT_TRUE(first->success);
    EXPECT_EQ(first->seq, 1U);
    auto second = Initialize(true);
    EXPECT_FALSE(second->success);
    EXPECT_EQ(second->message, "Event listener is already running now.");
    EXPECT_TRUE(debugger->GetSettings().supportsRunInTerminalRequest);
}

TEST_F(LLDBApiDebuggerTest, LaunchRunsTheProgramToItsEndWithItsExitStatus)
{
    ASSERT_TRUE(Initialize()->success);
    const std::string out = dir.File("probe.txt");
    auto launch = LaunchOf(DEBUGGEE_PROBE, {out, "a", "b c"});
    launch->arguments.cwd = dir.Path();
    launch->arguments.environment = std::vector<std::string>{"FERRAND_PROBE=seen"};
    auto response = Call<Protocol::LaunchResponse>(std::move(launch));
    ASSERT_TRUE(response->success);
    auto initialized = handler->WaitFor<Protocol::InitializedEvent>();
    EXPECT_LT(initialized->seq, response->seq);
    ASSERT_TRUE(Call<Protocol::ConfigurationDoneResponse>(std::make_unique<Protocol::ConfigurationDoneRequest>())->success);
    auto exited = handler->WaitFor<Protocol::ExitedEvent>();
    ASSERT_TRUE(exited);
    EXPECT_EQ(exited->exitCode, 3);
    auto terminated = handler->WaitFor<Protocol::TerminatedEvent>();
    ASSERT_TRUE(terminated);
    EXPECT_EQ(terminated->seq, exited->seq + 1);
    EXPECT_EQ(ReadFile(out), "arg a\narg b c\ncwd " + dir.Path() + "\nenv seen\n");
}

TEST_F(LLDBApiDebuggerTest, AWrongProgramCannotBeLaunched)
{
    ASSERT_TRUE(Initialize()->success);
    auto response = Call<Protocol::LaunchResponse>(LaunchOf(dir.File("missing"), {}));
    EXPECT_FALSE(response->success);
    EXPECT_EQ(response->message, "LaunchRequest failed to create target.");
}

// Stops at entry, then at the debuggee's own SIGUSR1, lists its threads and
// steps through the lines that write the trace file.
TEST_F(LLDBApiDebuggerTest, StopsAtEntryListsThreadsAndSteps)
{
    ASSERT_TRUE(Initialize()->success);
    const std::string trace = dir.File("trace.txt");
    auto launch = LaunchOf(DEBUGGEE_NAMEDTHREADS, {trace});
    launch->arguments.stopAtEntry = true;
    ASSERT_TRUE(Call<Protocol::LaunchResponse>(std::move(launch))->success);
    ASSERT_TRUE(Call<Protocol::ConfigurationDoneResponse>(std::make_unique<Protocol::ConfigurationDoneRequest>())->success);
    auto entry = NextStop(0);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->body.reason, StoppedReason::EXCEPTION);
    EXPECT_EQ(entry->body.description, "SIGSTOP: Stop.");
    EXPECT_EQ(entry->body.threadId, 1);
    EXPECT_EQ(entry->body.allThreadsStopped, true);

    size_t seen = handler->Count();
    ASSERT_TRUE(Call<Protocol::ContinueResponse>(std::make_unique<Protocol::ContinueRequest>())->allThreadsContinued);
    auto signal = NextStop(seen);
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->body.reason, StoppedReason::EXCEPTION);
    EXPECT_EQ(signal->body.description, "SIGUSR1");
    auto threads = Call<Protocol::ThreadsResponse>(std::make_unique<Protocol::ThreadsRequest>());
    ASSERT_TRUE(threads->success);
    std::vector<Protocol::Thread> expected = {{1, "namedthreads"}, {2, "worker1"}, {3, "Thread 3"}};
    EXPECT_EQ(threads->threads, expected);

    struct StepCase {
        std::function<int()> send;
        const char* traceAfter;
    };
    const int64_t thread = *signal->body.threadId;
    const std::string pid = ReadFile(trace);
    const StepCase steps[] = {
        {[&] { return Send(OnThread<Protocol::StepOutRequest>(thread)); }, ""},
        {[&] { return Send(OnThread<Protocol::NextRequest>(thread)); }, "one\n"},
        {[&] { return Send(OnThread<Protocol::StepInRequest>(thread)); }, "one\n"},
        {[&] { return Send(OnThread<Protocol::StepOutRequest>(thread)); }, "one\ntwo\n"},
        {[&] { return Send(OnThread<Protocol::NextRequest>(thread)); }, "one\ntwo\nthree\n"},
    };
    for (const StepCase& step : steps) {
        seen = handler->Count();
        step.send();
        auto stop = NextStop(seen);
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->body.reason, StoppedReason::STEP);
        EXPECT_EQ(stop->body.threadId, thread);
        EXPECT_EQ(ReadFile(trace), pid + step.traceAfter);
    }
    auto invalid = Call<Protocol::NextResponse>(OnThread<Protocol::NextRequest>(99));
    EXPECT_EQ(invalid->message, "ERROR: Invalid thread id.");
}

TEST_F(LLDBApiDebuggerTest, ContinueAndPauseRefuseWhatTheDebuggeeAlreadyDoes)
{
    ASSERT_TRUE(Initialize()->success);
    ASSERT_TRUE(Call<Protocol::LaunchResponse>(LaunchOf(DEBUGGEE_NAMEDTHREADS, {dir.File("trace")}))->success);
    Call<Protocol::ConfigurationDoneResponse>(std::make_unique<Protocol::ConfigurationDoneRequest>());
    ASSERT_TRUE(NextStop(0));
    size_t seen = handler->Count();
    Call<Protocol::ContinueResponse>(std::make_unique<Protocol::ContinueRequest>());
    ASSERT_TRUE(handler->WaitFor<Protocol::ContinuedEvent>(nullptr, seen));
    auto again = Call<Protocol::ContinueResponse>(std::make_unique<Protocol::ContinueRequest>());
    EXPECT_FALSE(again->success);
    EXPECT_EQ(again->message, "ERROR: the debuggee is already running!");
    auto running = Call<Protocol::ThreadsResponse>(std::make_unique<Protocol::ThreadsRequest>());
    EXPECT_TRUE(running->success);
    EXPECT_TRUE(running->threads.empty());

    seen = handler->Count();
    ASSERT_TRUE(Call<Protocol::PauseResponse>(std::make_unique<Protocol::PauseRequest>())->success);
    auto paused = NextStop(seen);
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->body.reason, StoppedReason::EXCEPTION);
    EXPECT_EQ(paused->body.description, "SIGINT: Interrupt.");
    auto second = Call<Protocol::PauseResponse>(std::make_unique<Protocol::PauseRequest>());
    EXPECT_FALSE(second->success);
    EXPECT_EQ(second->message, "ERROR: Debuggee is already in paused state, return directly!");
}

TEST_F(LLDBApiDebuggerTest, DisconnectEndsTheDebuggeeAndReportsTheExitBeforeItsResponse)
{
    ASSERT_TRUE(Initialize()->success);
    const std::string trace = dir.File("trace");
    ASSERT_TRUE(Call<Protocol::LaunchResponse>(LaunchOf(DEBUGGEE_NAMEDTHREADS, {trace}))->success);
    Call<Protocol::ConfigurationDoneResponse>(std::make_unique<Protocol::ConfigurationDoneRequest>());
    ASSERT_TRUE(NextStop(0));
    const pid_t pid = std::stoi(ReadFile(trace).substr(4));
    auto response = Call<Protocol::DisconnectResponse>(std::make_unique<Protocol::DisconnectRequest>());
    ASSERT_TRUE(response->success);
    auto messages = handler->Messages();
    auto sent = std::find_if(messages.begin(), messages.end(), [](const auto& m) {
        return dynamic_cast<const Protocol::DisconnectResponse*>(m.get()) != nullptr;
    });
    auto exits = handler->ExitCodes();
    ASSERT_EQ(exits.size(), 1U);
    EXPECT_EQ(exits[0].first, 0);
    EXPECT_LE(exits[0].second, static_cast<size_t>(sent - messages.begin()));
    EXPECT_TRUE(WaitProcessEnd(pid));
    debugger->initialized = false;
}

// With recording on, the answers given at a stop are stored in that stop's node.
TEST_F(LLDBApiDebuggerTest, RecordsEveryStopAndWithRecordingTheThreadsAnswer)
{
    ASSERT_TRUE(DapParamParser::GetInstance().ParseParam("--ttd=1"));
    ASSERT_TRUE(Initialize()->capabilities->supportsTimeTravelDebugging.value_or(false));
    ASSERT_TRUE(Call<Protocol::LaunchResponse>(LaunchOf(DEBUGGEE_NAMEDTHREADS, {dir.File("trace")}))->success);
    Call<Protocol::ConfigurationDoneResponse>(std::make_unique<Protocol::ConfigurationDoneRequest>());
    auto stop = NextStop(0);
    ASSERT_TRUE(stop);
    auto threads = Call<Protocol::ThreadsResponse>(std::make_unique<Protocol::ThreadsRequest>());
    ASSERT_TRUE(DapParamParser::GetInstance().ParseParam("--ttd=0"));
    auto nodes = debugger->timeTravelManager->GetRecordNodes();
    ASSERT_EQ(nodes.size(), 1U);
    EXPECT_EQ(nodes[0]->body, stop->body);
    auto stored = nodes[0]->threadsResponses.at("threads");
    EXPECT_EQ(stored->seq, threads->seq);
    EXPECT_EQ(dynamic_cast<const Protocol::ThreadsResponse&>(*stored).threads, threads->threads);
}

}  // namespace
}  // namespace Dap::Test

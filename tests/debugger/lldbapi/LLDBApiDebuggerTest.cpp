// The LLDB back end on real debuggees, with the test as its message thread: what
// a DAP client cannot see (the exit notice, the record of stops). The sessions
// themselves are tested end to end in tests/e2e.
#include "common/DapParamParser.h"
#include "debugger/TimeTravelDebugManager.h"
#include "debugger/lldbapi/DebuggerFixture.h"
#include "support/ProcessWatch.h"

namespace Dap::Test {
namespace {


class LLDBApiDebuggerTest : public DebuggerFixture {};

// A missing file and a request without "program" are both refused.
TEST_F(LLDBApiDebuggerTest, AWrongProgramCannotBeLaunched)
{
    ASSERT_TRUE(Initialize()->success);
    const std::pair<std::optional<std::string>, std::string> rows[] = {
        {dir.File("missing"), "Cannot launch \"" + dir.File("missing") + "\": the program does not exist."},
        {std::nullopt, "LaunchRequest failed to create target."},
    };
    for (const auto& [program, message] : rows) {
        auto launch = LaunchOf("", {});
        launch->arguments.program = program;
        auto response = Call<Protocol::LaunchResponse>(std::move(launch));
        EXPECT_FALSE(response->success);
        EXPECT_EQ(response->message, message);
    }
    EXPECT_EQ(handler->WaitFor<Protocol::InitializedEvent>(nullptr, 0, std::chrono::milliseconds(0)), nullptr);
}

// The session ends with the message that follows the exit notice: the answer comes
// first, then the notice, then "terminated".
TEST_F(LLDBApiDebuggerTest, DisconnectEndsTheDebuggeeAndReportsTheExitBetweenItsResponseAndTerminated)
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
    auto position = [&messages](auto isIt) {
        return static_cast<size_t>(std::find_if(messages.begin(), messages.end(), isIt) - messages.begin());
    };
    const size_t answered = position(
        [](const auto& m) { return dynamic_cast<const Protocol::DisconnectResponse*>(m.get()) != nullptr; });
    const size_t terminated =
        position([](const auto& m) { return dynamic_cast<const Protocol::TerminatedEvent*>(m.get()) != nullptr; });
    auto exits = handler->ExitCodes();
    ASSERT_EQ(exits.size(), 1U);
    EXPECT_EQ(exits[0].first, 0);
    ASSERT_LT(terminated, messages.size());
    EXPECT_EQ(exits[0].second, answered + 1);
    EXPECT_EQ(terminated, answered + 1);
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

// A client that runs programs in its terminal: the reverse request, and what
// its answer, its refusal or its silence make of the launch.
#include "e2e/SessionFixture.h"

namespace Dap::Test {
namespace {

struct RunInTerminalCase {
    const char* name;
    std::optional<bool> success;  // no answer at all when empty
    std::optional<std::string> message;
    std::optional<std::string> failure;  // the launch response's message; none when it succeeds
};

std::ostream& operator<<(std::ostream& out, const RunInTerminalCase& c)
{
    return out << c.name;
}

const RunInTerminalCase RUN_IN_TERMINAL_CASES[] = {
    {"Answered", true, std::nullopt, std::nullopt},
    {"Refused", false, "no terminal", "ERROR(runInTerminal): no terminal"},
    {"RefusedWithoutMessage", false, std::nullopt, "ERROR: runInTerminal failed!"},
    {"NotAnswered", std::nullopt, std::nullopt, "ERROR: runInTerminal response not received !"},
};

// A launch by a client with a terminal of its own: the adapter asks it to run the program.
class RunInTerminalFixture : public SessionFixture {
protected:
    // Starts the launch; its seq is in launch, the adapter's reverse request is returned.
    std::optional<Json> LaunchUntilAsked(int& launch)
    {
        StartAdapter();
        if (!Initialize({{"adapterID", "ferrand-test"}, {"supportsRunInTerminalRequest", true}})
                 .value("success", false)) {
            return std::nullopt;
        }
        launch = client.Request("launch", {{"program", DEBUGGEE_PROBE}, {"externalConsole", false},
            {"type", "cppdbg"}, {"cwd", dir.Path()}});
        return client.WaitReverseRequest("runInTerminal");
    }
};

class RunInTerminalTest : public RunInTerminalFixture, public testing::WithParamInterface<RunInTerminalCase> {};

TEST_P(RunInTerminalTest, TheLaunchFollowsTheClientsAnswer)
{
    const RunInTerminalCase& c = GetParam();
    int launch = 0;
    auto reverse = LaunchUntilAsked(launch);
    ASSERT_TRUE(reverse);
    EXPECT_EQ((*reverse)["arguments"], Json({{"kind", "integrated"}, {"title", "cppdbg: probe"},
        {"cwd", dir.Path()}, {"args", Json::array()}, {"env", Json::object()}}));
    if (c.success) {
        client.Respond(*reverse, *c.success, {{"processId", 1}}, c.message);
    }
    auto response = client.WaitResponse(launch);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->value("success", !c.failure), !c.failure);
    if (c.failure) {
        EXPECT_EQ(response->value("message", ""), *c.failure);
        EXPECT_FALSE(client.WaitEvent("initialized", std::chrono::milliseconds(500)));
    } else {
        auto initialized = client.WaitEvent("initialized");
        ASSERT_TRUE(initialized);
        EXPECT_GT((*initialized)["seq"], (*response)["seq"]);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, RunInTerminalTest, testing::ValuesIn(RUN_IN_TERMINAL_CASES),
    [](const auto& info) { return std::string(info.param.name); });

using RunInTerminalInputEndTest = RunInTerminalFixture;

// A client that ends its input instead of answering can answer no more: the launch fails
// at once, and the answer reaches the client before the adapter ends.
TEST_F(RunInTerminalInputEndTest, TheLaunchFailsBeforeTheAdapterEnds)
{
    int launch = 0;
    ASSERT_TRUE(LaunchUntilAsked(launch));
    EXPECT_EQ(client.WaitExit(), 0);
    auto response = client.WaitResponse(launch);
    ASSERT_TRUE(response) << "the launch was not answered";
    EXPECT_FALSE(response->value("success", true));
    EXPECT_EQ(response->value("message", ""),
        "ERROR: runInTerminal response not received, the client has ended its input.");
    EXPECT_FALSE(client.WaitEvent("initialized", std::chrono::milliseconds(500)));
}

// An answer the client sent just before it ended its input is the one that counts: the
// launch succeeds, and its response and the "initialized" event arrive before the end.
TEST_F(RunInTerminalInputEndTest, AnAnswerSentJustBeforeTheEndStillCounts)
{
    int launch = 0;
    auto reverse = LaunchUntilAsked(launch);
    ASSERT_TRUE(reverse);
    client.Respond(*reverse, true, {{"processId", 1}});
    EXPECT_EQ(client.WaitExit(), 0);
    auto response = client.WaitResponse(launch);
    ASSERT_TRUE(response) << "the launch was not answered";
    EXPECT_TRUE(response->value("success", false)) << *response;
    EXPECT_TRUE(client.WaitEvent("initialized"));
}

// Numbers no integer holds, and a request_seq with a fraction that is cut away: the
// answer is read as a request would be, and the launch goes on.
using RunInTerminalAnswerTest = RunInTerminalFixture;

TEST_F(RunInTerminalAnswerTest, NumbersBeyondEveryIntegerAreReadSafely)
{
    int launch = 0;
    auto reverse = LaunchUntilAsked(launch);
    ASSERT_TRUE(reverse);
    std::string answer = R"({"seq":1e300,"type":"response","command":"runInTerminal","request_seq":)" +
        std::to_string((*reverse)["seq"].get<int>()) +
        R"(.75,"success":true,"body":{"processId":1e300,"shellProcessId":-1e300}})";
    client.WriteRaw("Content-Length: " + std::to_string(answer.size()) + "\r\n\r\n" + answer);
    auto response = client.WaitResponse(launch);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->value("success", false)) << *response;
    EXPECT_TRUE(client.WaitEvent("initialized"));
}

}  // namespace
}  // namespace Dap::Test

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

const RunInTerminalCase CASES[] = {
    {"Answered", true, std::nullopt, std::nullopt},
    {"Refused", false, "no terminal", "ERROR(runInTerminal): no terminal"},
    {"RefusedWithoutMessage", false, std::nullopt, "ERROR: runInTerminal failed!"},
    {"NotAnswered", std::nullopt, std::nullopt, "ERROR: runInTerminal response not received !"},
};

class RunInTerminalTest : public SessionFixture, public testing::WithParamInterface<RunInTerminalCase> {};

TEST_P(RunInTerminalTest, TheLaunchFollowsTheClientsAnswer)
{
    const RunInTerminalCase& c = GetParam();
    StartAdapter();
    ASSERT_TRUE(Initialize({{"adapterID", "ferrand-test"}, {"supportsRunInTerminalRequest", true}})
                    .value("success", false));
    int launch = client.Request("launch", {{"program", DEBUGGEE_PROBE}, {"externalConsole", false},
        {"type", "cppdbg"}, {"cwd", dir.Path()}});
    auto reverse = client.WaitReverseRequest("runInTerminal");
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

INSTANTIATE_TEST_SUITE_P(Answers, RunInTerminalTest, testing::ValuesIn(CASES),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dap::Test

// A launched program runs to its end; its arguments, working directory and
// environment are the launch request's, its exit status its own.
#include "e2e/SessionFixture.h"

namespace Dap::Test {
namespace {

TEST_F(SessionFixture, LaunchRunsTheProgramToItsEnd)
{
    StartAdapter();
    ASSERT_TRUE(Initialize().value("success", false));
    const std::string out = dir.File("probe.txt");
    int launch = client.Request("launch", {{"program", DEBUGGEE_PROBE}, {"args", {out, "a", "b c"}},
        {"cwd", dir.Path()}, {"environment", {"FERRAND_PROBE=seen"}}});
    auto response = client.WaitResponse(launch);
    ASSERT_TRUE(response && response->value("success", false));
    int initialized = client.IndexInHistory([](const Json& m) { return m.value("event", "") == "initialized"; });
    int answered = client.IndexInHistory([launch](const Json& m) { return m.value("request_seq", 0) == launch; });
    ASSERT_GE(initialized, 0);
    EXPECT_LT(initialized, answered);
    EXPECT_LT(client.History()[initialized]["seq"], (*response)["seq"]);

    ASSERT_TRUE(client.Call("configurationDone")->value("success", false));
    auto exited = client.WaitEvent("exited");
    ASSERT_TRUE(exited);
    EXPECT_EQ((*exited)["body"]["exitCode"], 3);
    auto terminated = client.WaitEvent("terminated");
    ASSERT_TRUE(terminated);
    EXPECT_EQ((*terminated)["seq"], (*exited)["seq"].get<int>() + 1);
    EXPECT_EQ(ReadFile(out), "arg a\narg b c\ncwd " + dir.Path() + "\nenv seen\n");
}

}  // namespace
}  // namespace Dap::Test

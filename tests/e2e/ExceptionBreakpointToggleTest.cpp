// Exception breakpoints set and cleared over and over while the debuggee runs
// through a conditional breakpoint, whose condition LLDB evaluates at every pass.
#include "e2e/SessionFixture.h"

namespace Dap::Test {
namespace {

constexpr int TOGGLES = 400;
// Each filter may come more than once and gives one breakpoint each time: every
// toggle makes this many breakpoints while the condition is evaluated.
const DapClient::Json FILTERS = {"throw", "catch", "throw", "catch", "throw", "catch", "throw", "catch"};

TEST_F(SessionFixture, ExceptionBreakpointsChangeWhileAConditionIsEvaluatedAtEveryPass)
{
    StartAdapter({"--loglevel=WARN"});
    ASSERT_NO_FATAL_FAILURE(LaunchThroughACondition());

    for (int toggle = 0; toggle < TOGGLES; ++toggle) {
        const Json filters = toggle % 2 == 0 ? FILTERS : Json::array();
        auto response = client.Call("setExceptionBreakpoints", {{"filters", filters}});
        ASSERT_TRUE(response) << "no answer to toggle " << toggle;
        ASSERT_TRUE(response->value("success", false)) << response->dump();
        for (const Json& breakpoint : (*response)["body"]["breakpoints"]) {
            EXPECT_TRUE(breakpoint.value("verified", false)) << toggle;
        }
    }
    EXPECT_EQ(client.IndexInHistory([](const Json& m) { return m.value("event", "") == "stopped"; }), -1);
    auto threads = client.Call("threads");
    EXPECT_TRUE(threads && threads->value("success", false));
    EXPECT_EQ(client.WaitExit(), 0);
}

}  // namespace
}  // namespace Dap::Test

// A launched program that runs through a conditional breakpoint, whose condition LLDB
// evaluates at every pass, is ended at once when the client disconnects or goes away:
// LLDB's own tear-down asks the program to stop first, and an interrupt that comes while
// LLDB holds the program for the condition is lost, so it waited 20 s for a stop that
// never came.
#include "e2e/SessionFixture.h"

namespace Dap::Test {
namespace {

// A bound that shows LLDB's 20 s wait: the end takes well under a second, and at most
// about 10 s in the sanitizer build under load, where the program may have to be killed
// after 3 s and the listener may take 5 s to leave LLDB.
constexpr std::chrono::seconds END_WAIT{15};

struct EndCase {
    const char* name;
    bool disconnect;
};

const EndCase CASES[] = {{"Disconnect", true}, {"ClientGone", false}};

class EndWhileConditionTest : public SessionFixture, public testing::WithParamInterface<EndCase> {};

TEST_P(EndWhileConditionTest, TheProgramAndTheAdapterEndAtOnce)
{
    StartAdapter();
    ASSERT_NO_FATAL_FAILURE(LaunchThroughACondition());
    // Some passes, so that LLDB evaluates the condition over and over.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const pid_t program = DescendantRunning(client.Pid(), DEBUGGEE_HOTLOOP);
    ASSERT_GT(program, 0);

    if (GetParam().disconnect) {
        auto disconnected = client.WaitResponse(client.Request("disconnect", {{"terminateDebuggee", true}}), END_WAIT);
        ASSERT_TRUE(disconnected) << "no answer within " << END_WAIT.count() << " s";
        EXPECT_TRUE(disconnected->value("success", false)) << disconnected->dump();
    }
    EXPECT_EQ(client.WaitExit(END_WAIT), 0);
    EXPECT_TRUE(WaitProcessEnd(program, END_WAIT));
    const int stopped = client.IndexInHistory([](const Json& m) { return m.value("event", "") == "stopped"; });
    EXPECT_EQ(stopped, -1) << (stopped >= 0 ? client.History()[stopped].dump() : "");
}

INSTANTIATE_TEST_SUITE_P(Ends, EndWhileConditionTest, testing::ValuesIn(CASES),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dap::Test

// A stop at code that has no line (line 0): the Locals scope lists every local in
// scope there, since no line tells which of them are declared yet.
#include <set>
#include <string>

#include "e2e/StoppedSession.h"

namespace Dap::Test {
namespace {

// The switch line's instructions reach line 0 within a few steps.
constexpr int MAX_INSTRUCTION_STEPS = 20;

class LinelessStopTest : public StoppedSession {
protected:
    // Steps by instruction until the top frame has line 0, or the steps are spent.
    void StepToLineZero()
    {
        for (int step = 0; step < MAX_INSTRUCTION_STEPS && top.value("line", -1) != 0; ++step) {
            Body("next", {{"threadId", thread}, {"granularity", "instruction"}});
            ASSERT_NO_FATAL_FAILURE(AwaitStop());
        }
    }

    std::set<std::string> LocalNames()
    {
        std::set<std::string> names;
        for (const Json& variable : Children(locals)) {
            names.insert(variable.value("name", ""));
        }
        return names;
    }
};

TEST_F(LinelessStopTest, LocalsAtLineZeroListEveryLocalInScope)
{
    ASSERT_NO_FATAL_FAILURE(StopAt(DEBUGGEE_LINELESS, DEBUGGEE_LINELESS_SOURCE, {"BREAK switch"}));
    const std::set<std::string> onTheSwitchLine = LocalNames();
    ASSERT_NO_FATAL_FAILURE(StepToLineZero());
    ASSERT_EQ(top.value("line", -1), 0) << "no instruction of the switch has line 0";
    EXPECT_EQ(top.value("name", ""), "main");
    EXPECT_EQ(LocalNames(), (std::set<std::string>{"argc", "argv", "squares", "total"}));
    EXPECT_EQ(LocalNames(), onTheSwitchLine);
}

}  // namespace
}  // namespace Dap::Test

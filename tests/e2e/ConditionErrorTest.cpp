// A breakpoint condition that LLDB cannot evaluate stops the program at every pass, so
// that the user sees the error: the client is told LLDB's reason in a console output
// event before each such stop.
#include "e2e/StopsFixture.h"

namespace Dap::Test {
namespace {

struct ConditionErrorCase {
    const char* name;
    const char* condition;
    const char* error;  // part of LLDB's text
};

std::ostream& operator<<(std::ostream& out, const ConditionErrorCase& c)
{
    return out << c.name;
}

const ConditionErrorCase CONDITION_ERROR_CASES[] = {
    {"UnknownName", "nosuchvar == 3", "use of undeclared identifier 'nosuchvar'"},
    {"SyntaxError", "visits ==== 3", "expected expression"},
};

class ConditionErrorTest : public StopsFixture, public testing::WithParamInterface<ConditionErrorCase> {
protected:
    // The index in the history of the first message that the predicate accepts after from, or -1.
    int IndexAfter(int from, const DapClient::Predicate& predicate) const
    {
        const auto& history = client.History();
        for (int i = from + 1; i < static_cast<int>(history.size()); ++i) {
            if (predicate(history[i])) {
                return i;
            }
        }
        return -1;
    }
};

TEST_P(ConditionErrorTest, EveryStopIsPrecededByLLDBsReason)
{
    const ConditionErrorCase& row = GetParam();
    ASSERT_TRUE(Initialize().value("success", false));
    Ok("launch", {{"program", DEBUGGEE_STOPS}, {"args", {"loop"}}});
    auto set = Ok("setBreakpoints", {{"source", {{"path", DEBUGGEE_STOPS_SOURCE}}},
                                        {"breakpoints", {{{"line", LineOf("loop")}, {"condition", row.condition}}}}});
    ASSERT_TRUE(set);
    const int id = (*set)["body"]["breakpoints"][0].value("id", 0);
    Ok("configurationDone");

    int previousStop = -1;
    for (int pass = 0; pass < 2; ++pass) {
        Json stop = StopBody();
        EXPECT_EQ(stop.value("reason", ""), "breakpoint") << stop.dump();
        EXPECT_EQ(stop.value("hitBreakpointIds", Json::array()), Json::array({id})) << stop.dump();
        const int stopIndex =
            IndexAfter(previousStop, [](const Json& m) { return m.value("event", "") == "stopped"; });
        const int reason = IndexAfter(previousStop, [&row](const Json& m) {
            const std::string output = m.value("body", Json::object()).value("output", "");
            return m.value("event", "") == "output" && m["body"].value("category", "") == "console" &&
                output.find("stopped due to an error evaluating condition of breakpoint") != std::string::npos &&
                output.find(row.error) != std::string::npos;
        });
        EXPECT_GE(reason, 0) << "pass " << pass << ": LLDB's reason was not sent";
        EXPECT_LT(reason, stopIndex) << "pass " << pass << ": LLDB's reason came after the stop";
        previousStop = stopIndex;
        Ok("continue", {{"threadId", stop.value("threadId", 0)}});
    }
}

INSTANTIATE_TEST_SUITE_P(Conditions, ConditionErrorTest, testing::ValuesIn(CONDITION_ERROR_CASES),
    [](const testing::TestParamInfo<ConditionErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dap::Test

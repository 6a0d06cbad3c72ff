// Breakpoints at one place stop the program together: the stop names every one of
// them, and one of them that stops only once is gone after the stop at which its
// conditions hold, so the program runs to its end once the other is cleared.
#include <algorithm>

#include "e2e/StopsFixture.h"

namespace Dap::Test {
namespace {

struct SharedStopCase {
    const char* name;
    bool functionStopsOnce;  // else the source breakpoint stops once
    const char* onceCondition;  // of the breakpoint that stops once
    const char* onceHitCondition;
    int stopsUntilOnceHits;  // the stop at which that breakpoint's conditions hold
};

std::ostream& operator<<(std::ostream& out, const SharedStopCase& c)
{
    return out << c.name;
}

const SharedStopCase SHARED_STOP_CASES[] = {
    {"FunctionStopsOnce", true, "", "", 1},
    {"SourceStopsOnce", false, "", "", 1},
    // Visit counts its calls after the breakpoints: the third stop sees 2.
    {"FunctionStopsOnceWhenItsConditionHolds", true, "visits == 2", "", 3},
    {"SourceStopsOnceWhenItsConditionHolds", false, "visits == 2", "", 3},
    {"FunctionStopsOnceAtItsHitCount", true, "", "3", 3},
};

class SharedStopTest : public StopsFixture, public testing::WithParamInterface<SharedStopCase> {
protected:
    static DapClient::Predicate RemovedEvent(int id)
    {
        return [id](const Json& message) {
            return message.value("event", "") == "breakpoint" && message["body"].value("reason", "") == "removed" &&
                message["body"]["breakpoint"].value("id", 0) == id;
        };
    }

    bool Removed(int id) const { return client.IndexInHistory(RemovedEvent(id)) >= 0; }
};

TEST_P(SharedStopTest, TheStopNamesEveryBreakpointAndTheOneThatStopsOnceIsGoneOnceItStopped)
{
    const SharedStopCase& row = GetParam();
    const Json source = {{"path", DEBUGGEE_STOPS_SOURCE}};
    Json line = {{"line", LineOf("visit")}, {"hitOnce", !row.functionStopsOnce}};
    Json function = {{"name", "Visit"}, {"hitOnce", row.functionStopsOnce}};
    Json& once = row.functionStopsOnce ? function : line;
    if (*row.onceCondition != '\0') {
        once["condition"] = row.onceCondition;
    }
    if (*row.onceHitCondition != '\0') {
        once["hitCondition"] = row.onceHitCondition;
    }
    ASSERT_TRUE(Initialize().value("success", false));
    Ok("launch", {{"program", DEBUGGEE_STOPS}, {"args", {"loop"}}});
    auto lines = Ok("setBreakpoints", {{"source", source}, {"breakpoints", {line}}});
    auto functions = Ok("setFunctionBreakpoints", {{"breakpoints", {function}}});
    ASSERT_TRUE(lines && functions);
    const int lineId = (*lines)["body"]["breakpoints"][0].value("id", 0);
    const int functionId = (*functions)["body"]["breakpoints"][0].value("id", 0);
    const int onceId = row.functionStopsOnce ? functionId : lineId;
    Ok("configurationDone");

    int thread = 0;
    for (int stopNumber = 1; stopNumber <= row.stopsUntilOnceHits; ++stopNumber) {
        Json stop = StopBody();
        thread = stop.value("threadId", 0);
        std::vector<int> named = stop.value("hitBreakpointIds", std::vector<int>());
        ASSERT_FALSE(named.empty()) << stop.dump();
        EXPECT_EQ(stop.value("reason", ""), named[0] == functionId ? "function breakpoint" : "breakpoint")
            << stop.dump();
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, std::vector<int>({std::min(lineId, functionId), std::max(lineId, functionId)}))
            << stop.dump();
        if (stopNumber < row.stopsUntilOnceHits) {
            EXPECT_FALSE(Removed(onceId)) << "breakpoint " << onceId << " went before it stopped";
            Ok("continue", {{"threadId", thread}});
        }
    }
    EXPECT_TRUE(client.WaitFor(RemovedEvent(onceId))) << "no removed event for breakpoint " << onceId;

    if (row.functionStopsOnce) {
        Ok("setBreakpoints", {{"source", source}, {"breakpoints", Json::array()}});
    } else {
        Ok("setFunctionBreakpoints", {{"breakpoints", Json::array()}});
    }
    Ok("continue", {{"threadId", thread}});
    auto exited = client.WaitEvent("exited");
    ASSERT_TRUE(exited);
    EXPECT_EQ((*exited)["body"].value("exitCode", -1), 0);
    EXPECT_EQ(StopCount(), row.stopsUntilOnceHits);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SharedStopTest, testing::ValuesIn(SHARED_STOP_CASES),
    [](const testing::TestParamInfo<SharedStopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dap::Test

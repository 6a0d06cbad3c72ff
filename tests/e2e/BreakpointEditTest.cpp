// An editor re-sends a file's whole list of breakpoints whenever the user adds or
// removes one. The breakpoints that stay must stay untouched in LLDB: the same id,
// the same hit count, and no stop that no breakpoint asked for while the program
// passes one of them at full speed. The client hears no breakpoint events about
// its own edits.
#include "e2e/StopsFixture.h"

namespace Dap::Test {
namespace {

class BreakpointEditTest : public StopsFixture {
protected:
    static int EditsLine(const std::string& marker) { return LineOfMarker(DEBUGGEE_EDITS_SOURCE, "EDIT " + marker); }

    // The answer's breakpoints of a setBreakpoints request for the file.
    Json SetFile(const std::string& path, const Json& entries)
    {
        auto response = Ok("setBreakpoints", {{"source", {{"path", path}}}, {"breakpoints", entries}});
        return response ? (*response)["body"]["breakpoints"] : Json::array();
    }

    int BreakpointEventCount() const
    {
        const auto& history = client.History();
        return static_cast<int>(std::count_if(history.begin(), history.end(),
            [](const Json& message) { return message.value("event", "") == "breakpoint"; }));
    }
};

class HotEditTest : public BreakpointEditTest, public testing::WithParamInterface<int> {};

// Threads pass a breakpoint whose condition is false at full speed while the user
// adds and removes a breakpoint on another line of the file, many times: the program
// never stops until it is paused. Deleting and re-making the hot breakpoint at each
// edit stopped it within a few edits, with a wrong or no breakpoint id, or on SIGTRAP.
TEST_P(HotEditTest, ProgramRunsThroughEditsOfTheFile)
{
    constexpr int EDITS = 30;
    ASSERT_TRUE(Initialize().value("success", false));
    Ok("launch", {{"program", DEBUGGEE_EDITS}, {"args", {std::to_string(GetParam())}}});
    const Json hot = {{"line", EditsLine("hot")}, {"condition", "i < 0"}};
    const Json other = {{"line", EditsLine("never")}};
    const Json first = SetFile(DEBUGGEE_EDITS_SOURCE, Json::array({hot}));
    ASSERT_EQ(first.size(), 1u);
    const int hotId = first[0].value("id", 0);
    Ok("configurationDone");
    ASSERT_TRUE(client.WaitEvent("continued"));
    for (int edit = 0; edit < EDITS; ++edit) {
        const Json answer = SetFile(DEBUGGEE_EDITS_SOURCE, edit % 2 == 0 ? Json::array({hot, other}) : Json::array({hot}));
        ASSERT_FALSE(answer.empty()) << "edit " << edit;
        EXPECT_EQ(answer[0].value("id", 0), hotId) << "edit " << edit;
        EXPECT_TRUE(answer[0].value("verified", false)) << "edit " << edit;
        EXPECT_EQ(answer[0].value("line", 0), EditsLine("hot")) << "edit " << edit;
    }
    Ok("pause", {{"threadId", 0}});
    Json stop = StopBody();
    EXPECT_EQ(stop.value("reason", ""), "pause") << stop.dump();
    EXPECT_EQ(StopCount(), 1) << "the program stopped before it was paused";
    EXPECT_EQ(BreakpointEventCount(), 0) << "the client heard of its own edits";
}

INSTANTIATE_TEST_SUITE_P(Threads, HotEditTest, testing::Values(1, 2),
    [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Threads"; });

// A breakpoint that stops from its 5th hit on, hit 3 times, still stops at the 5th
// after the file was edited; an edited condition is changed in place (same id); a
// breakpoint no longer listed is deleted, the others stay.
TEST_F(BreakpointEditTest, EditKeepsHitCountsAndIds)
{
    ASSERT_TRUE(Initialize().value("success", false));
    Ok("launch", {{"program", DEBUGGEE_STOPS}, {"args", {"loop"}}});
    const Json visit = {{"line", LineOf("visit")}, {"hitCondition", "5"}};
    const Json first = SetFile(DEBUGGEE_STOPS_SOURCE, {visit, {{"line", LineOf("loop")}, {"condition", "round == 3"}}});
    ASSERT_EQ(first.size(), 2u);
    const int visitId = first[0].value("id", 0);
    const int loopId = first[1].value("id", 0);
    Ok("configurationDone");

    Json stop = StopBody();
    EXPECT_EQ(stop.value("hitBreakpointIds", Json::array()), Json::array({loopId})) << stop.dump();
    const int thread = stop.value("threadId", 0);
    EXPECT_EQ(ValueAtTop(thread, "visits"), "3");
    const Json edited = SetFile(DEBUGGEE_STOPS_SOURCE, {visit, {{"line", LineOf("loop")}, {"condition", "round == 6"}}});
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(edited[0].value("id", 0), visitId);
    EXPECT_EQ(edited[1].value("id", 0), loopId);
    Ok("continue", {{"threadId", thread}});

    stop = StopBody();
    EXPECT_EQ(stop.value("hitBreakpointIds", Json::array()), Json::array({visitId})) << stop.dump();
    EXPECT_EQ(ValueAtTop(thread, "visits"), "4") << "the 5th hit of the visit breakpoint";
    const Json removed = SetFile(DEBUGGEE_STOPS_SOURCE, {{{"line", LineOf("loop")}, {"condition", "round == 6"}}});
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].value("id", 0), loopId);
    Ok("continue", {{"threadId", thread}});

    stop = StopBody();
    EXPECT_EQ(stop.value("hitBreakpointIds", Json::array()), Json::array({loopId})) << stop.dump();
    EXPECT_EQ(ValueAtTop(thread, "round"), "6");
    EXPECT_EQ(BreakpointEventCount(), 0) << "the client heard of its own edits";
}

}  // namespace
}  // namespace Dap::Test

// A DAP client records stops of the inspection debuggee with "--ttd=1", then
// replays them: moves back and forth, answers from the record, and the return.
#include <fstream>

#include "e2e/SessionFixture.h"
#include "support/SourceMarkers.h"

namespace Dap::Test {
namespace {

using Json = nlohmann::json;

// What the client asked and was told at one stop.
struct Inspected {
    // Whole responses, seq included, so ExpectReplayOf can compare bodies and check that each
    // replayed answer carries a later seq.
    Json stackTrace;
    Json scopes;
    Json variables;
    // The exact arguments each request was sent with, sent again unchanged when the stop is
    // replayed.
    Json stackArguments;
    Json scopesArguments;
    Json variablesArguments;
};

// Tests call StartAdapter themselves before StartStopped, so each one chooses whether recording is
// on; StartStopped stops first at "BREAK inspect" and later at "BREAK deep".
class TimeTravelTest : public SessionFixture {
protected:
    static int LineOf(const std::string& marker) { return LineOfMarker(DEBUGGEE_INSPECTION_SOURCE, marker); }

    // Launches with source breakpoints at the two markers and waits for the first stop.
    int StartStopped()
    {
        EXPECT_TRUE(Initialize().value("success", false));
        // Ok has already reported an unsuccessful response; this only adds a failure when no
        // response came at all.
        EXPECT_TRUE(Ok("launch", {{"program", DEBUGGEE_INSPECTION}, {"cwd", dir.Path()}}));
        Json lines = Json::array({{{"line", LineOf("BREAK inspect")}}, {{"line", LineOf("BREAK deep")}}});
        EXPECT_TRUE(Ok("setBreakpoints", {{"source", {{"path", DEBUGGEE_INSPECTION_SOURCE}}}, {"breakpoints", lines}}));
        EXPECT_TRUE(Ok("configurationDone"));
        // The thread of the first stop, or 0 when no stopped event came; callers assert it is not
        // 0.
        return Stopped();
    }

    int Stopped()
    {
        auto stopped = NextStop();
        return stopped ? (*stopped)["body"].value("threadId", 0) : 0;
    }

    // Records a non-fatal failure but still returns whatever came, so callers can go on and use
    // value_or.
    std::optional<Json> Ok(const std::string& command, const Json& arguments = nullptr)
    {
        auto response = client.Call(command, arguments);
        EXPECT_TRUE(response && response->value("success", false)) << command << ": "
                                                                   << (response ? response->dump() : "none");
        return response;
    }

    // threads, stackTrace, scopes and locals, as an IDE asks them at each stop.
    Inspected Inspect(int thread)
    {
        Inspected seen;
        Ok("threads");
        seen.stackArguments = {{"threadId", thread}, {"startFrame", 0}, {"levels", 20}};
        // value_or stores an empty Json when no response came; Ok has already recorded that
        // failure.
        seen.stackTrace = Ok("stackTrace", seen.stackArguments).value_or(Json());
        // Scopes are asked for the innermost frame, and the first scope's reference is taken as
        // the Locals.
        seen.scopesArguments = {{"frameId", seen.stackTrace["body"]["stackFrames"][0]["id"]}};
        seen.scopes = Ok("scopes", seen.scopesArguments).value_or(Json());
        seen.variablesArguments = {{"variablesReference", seen.scopes["body"]["scopes"][0]["variablesReference"]}};
        seen.variables = Ok("variables", seen.variablesArguments).value_or(Json());
        return seen;
    }

    // The replayed answers are the recorded ones, renumbered for the new request.
    void ExpectReplayOf(const Inspected& recorded)
    {
        // Each command is paired with the arguments it was first sent with and the response it got
        // then.
        const std::pair<const char*, std::pair<const Json*, const Json*>> asked[] = {
            {"stackTrace", {&recorded.stackArguments, &recorded.stackTrace}},
            {"scopes", {&recorded.scopesArguments, &recorded.scopes}},
            {"variables", {&recorded.variablesArguments, &recorded.variables}}};
        for (const auto& [command, pair] : asked) {
            // Request and WaitResponse are separate calls so the new seq is known and can be
            // checked against request_seq.
            const int seq = client.Request(command, *pair.first);
            auto replayed = client.WaitResponse(seq);
            ASSERT_TRUE(replayed) << command;
            EXPECT_EQ((*replayed)["body"], (*pair.second)["body"]) << command;
            EXPECT_EQ(replayed->value("request_seq", 0), seq);
            // A replayed answer is renumbered: its seq comes after the recorded one, not a copy of
            // it.
            EXPECT_GT(replayed->value("seq", 0), pair.second->value("seq", 0));
        }
    }

    // Only the "undo" event that follows the move is checked, not the move's response; an empty
    // Json when no event came.
    Json UndoEventAfter(const std::string& command, const Json& arguments)
    {
        client.Call(command, arguments);
        auto event = client.WaitEvent("undo");
        return event ? (*event)["body"] : Json();
    }
};

TEST_F(TimeTravelTest, RecordedStopsAreReplayedAndTheDebuggeeGoesOnAfterwards)
{
    // --ttd=1 turns recording on, so each stop below becomes a record point.
    StartAdapter({"--ttd=1"});
    const int thread = StartStopped();
    ASSERT_NE(thread, 0);
    Inspected first = Inspect(thread);
    // next adds a "step" record point; continue then runs to the second breakpoint.
    Ok("next", {{"threadId", thread}});
    ASSERT_EQ(Stopped(), thread);
    Inspected second = Inspect(thread);
    Ok("continue", {{"threadId", thread}});
    ASSERT_EQ(Stopped(), thread);
    Inspected third = Inspect(thread);

    // Three points in stop order: breakpoint, step, breakpoint, matching first, second and third.
    Json points = Ok("recordPoints", {{"filters", {"breakpoint", "step"}}}).value_or(Json())["body"]["recordPoints"];
    ASSERT_EQ(points.size(), 3U);
    EXPECT_EQ(points[0].value("type", ""), "breakpoint");
    EXPECT_EQ(points[1].value("type", ""), "step");
    EXPECT_EQ(points[2].value("type", ""), "breakpoint");
    EXPECT_FALSE(points[0].value("dateTimeStamp", "").empty());

    // From here on, requests are answered from the record, not the live debuggee.
    Ok("undo", {{"undoEnable", true}});
    // From the third stop, one step back lands on the step point, the second stop.
    Json back = UndoEventAfter("reverseStepOver", {{"threadId", thread}});
    EXPECT_EQ(back.value("reason", ""), "reverseStepOver");
    EXPECT_EQ(back.value("recordPointId", 0), points[1].value("id", -1));
    EXPECT_EQ(back.value("threadId", 0), thread);
    EXPECT_TRUE(back.value("allThreadsStopped", false));
    // No text means no boundary was reached.
    EXPECT_FALSE(back.contains("text"));
    ExpectReplayOf(second);

    // reverseContinue from the step point goes back to the first breakpoint point.
    Json toBreakpoint = UndoEventAfter("reverseContinue", {{"threadId", thread}});
    EXPECT_EQ(toBreakpoint.value("reason", ""), "reverseContinue");
    EXPECT_EQ(toBreakpoint.value("recordPointId", 0), points[0].value("id", -1));
    ExpectReplayOf(first);
    // The first point is the oldest, so going back any further reports the boundary.
    EXPECT_EQ(UndoEventAfter("reverseStepOver", {{"threadId", thread}}).value("text", ""),
        "History record point boundary reached");

    // A thread that was never recorded gets the "not saved" message rather than a live answer.
    auto unrecorded = client.Call("stackTrace", {{"threadId", thread + 1000}});
    ASSERT_TRUE(unrecorded);
    EXPECT_FALSE(unrecorded->value("success", true));
    EXPECT_EQ(unrecorded->value("message", ""), "Information haven't been saved during debug process");
    // Evaluation is refused while replaying.
    auto refused = client.Call("evaluate", {{"expression", "1"}});
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->value("success", true));
    EXPECT_EQ(refused->value("message", ""), "unsupported in time travel debug mode");

    // next moves forward in the record; gotoRecordPoint then jumps straight to the third stop.
    EXPECT_EQ(UndoEventAfter("next", {{"threadId", thread}}).value("reason", ""), "next");
    EXPECT_EQ(UndoEventAfter("gotoRecordPoint", {{"recordPointId", points[2]["id"]}}).value("recordPointId", 0),
        points[2].value("id", -1));
    ExpectReplayOf(third);

    // Leaving replay, stackTrace is answered live again, and its top frame is still that of the
    // third stop.
    Ok("undo", {{"undoEnable", false}});
    Json live = Ok("stackTrace", third.stackArguments).value_or(Json());
    EXPECT_EQ(live["body"]["stackFrames"][0].value("name", ""),
        third.stackTrace["body"]["stackFrames"][0].value("name", "x"));
    // The debuggee goes on from where it really stopped and exits with 0.
    Ok("continue", {{"threadId", thread}});
    auto exited = client.WaitEvent("exited");
    ASSERT_TRUE(exited);
    EXPECT_EQ((*exited)["body"].value("exitCode", -1), 0);
}

// Without recording the replay holds no stop, and each move's "undo" event says so,
// named after the move as with recording.
TEST_F(TimeTravelTest, WithoutRecordingUndoEventsNameTheMoveAndNoStop)
{
    // No --ttd flag: nothing is recorded.
    StartAdapter();
    const int thread = StartStopped();
    ASSERT_NE(thread, 0);
    // Turning undo on is still accepted without recording.
    Ok("undo", {{"undoEnable", true}});
    const std::pair<const char*, Json> moves[] = {{"reverseStepOver", {{"threadId", thread}}},
        {"reverseContinue", {{"threadId", thread}}}, {"next", {{"threadId", thread}}},
        {"continue", {{"threadId", thread}}}, {"gotoRecordPoint", {{"recordPointId", 1}}}};
    for (const auto& [command, arguments] : moves) {
        SCOPED_TRACE(command);
        const Json moved = UndoEventAfter(command, arguments);
        EXPECT_EQ(moved.value("reason", ""), command);
        // -1 for both the point and the thread means no recorded stop.
        EXPECT_EQ(moved.value("recordPointId", 0), -1);
        EXPECT_EQ(moved.value("threadId", 0), -1);
    }
}

TEST_F(TimeTravelTest, WithoutRecordingTheCapabilityIsOffAndReverseRequestsAreRefused)
{
    StartAdapter();
    Json initialized = Initialize();
    // Without recording, initialize reports no time-travel support.
    EXPECT_FALSE(initialized["body"].value("supportsTimeTravelDebugging", false));
    for (const char* command : {"reverseStepOver", "reverseContinue"}) {
        auto refused = client.Call(command, {{"threadId", 1}});
        ASSERT_TRUE(refused) << command;
        EXPECT_FALSE(refused->value("success", true));
        // The message names normal mode, unlike the time-travel refusal of evaluate.
        EXPECT_EQ(refused->value("message", ""), "unsupported in normal debug mode");
    }
}

}  // namespace
}  // namespace Dap::Test

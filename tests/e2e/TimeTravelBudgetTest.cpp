// The time-travel record stays within its memory budget: the built ferrand, started
// with "--ttd=1" and a budget of 1 MiB, records stops of the rounds debuggee at which
// a DAP client asks for the elements of a vector, then replays them.
#include "e2e/SessionFixture.h"
#include "support/SourceMarkers.h"

namespace Dap::Test {
namespace {

using Json = nlohmann::json;

const std::string NOT_SAVED = "Information haven't been saved during debug process";

// The locals of one stop and the vector's elements, with the arguments they were asked with.
struct Asked {
    Json localsArguments;
    Json locals;
    Json elementsArguments;
    Json elements;
};

class TimeTravelBudgetTest : public SessionFixture {
protected:
    // The rounds debuggee with a vector of the given size, stopped in its first round.
    int StartRounds(int size)
    {
        StartAdapter({"--ttd=1", "--ttdsize=1"});
        EXPECT_TRUE(Initialize().value("success", false));
        Ok("launch", {{"program", DEBUGGEE_ROUNDS}, {"args", {std::to_string(size)}}, {"cwd", dir.Path()}});
        Json lines = Json::array({{{"line", LineOfMarker(DEBUGGEE_ROUNDS_SOURCE, "BREAK round")}}});
        Ok("setBreakpoints", {{"source", {{"path", DEBUGGEE_ROUNDS_SOURCE}}}, {"breakpoints", lines}});
        Ok("configurationDone");
        return NextThread();
    }

    int NextThread()
    {
        auto stopped = NextStop();
        return stopped ? (*stopped)["body"].value("threadId", 0) : 0;
    }

    Json Ok(const std::string& command, const Json& arguments = nullptr)
    {
        auto response = client.Call(command, arguments);
        EXPECT_TRUE(response && response->value("success", false))
            << command << ": " << (response ? response->dump() : "none");
        return response ? *response : Json();
    }

    // What an IDE asks at a stop: threads, the top frame, its scopes and locals, and
    // then the elements of the vector.
    Asked Inspect(int thread)
    {
        Asked asked;
        Ok("threads");
        Json frames = Ok("stackTrace", {{"threadId", thread}, {"startFrame", 0}, {"levels", 20}});
        Json scopes = Ok("scopes", {{"frameId", frames["body"]["stackFrames"][0]["id"]}});
        asked.localsArguments = {{"variablesReference", scopes["body"]["scopes"][0]["variablesReference"]}};
        asked.locals = Ok("variables", asked.localsArguments);
        for (const Json& local : asked.locals["body"]["variables"]) {
            if (local.value("name", "") == "numbers") {
                asked.elementsArguments = {{"variablesReference", local["variablesReference"]}};
            }
        }
        EXPECT_FALSE(asked.elementsArguments.is_null()) << asked.locals.dump();
        asked.elements = Ok("variables", asked.elementsArguments);
        return asked;
    }

    // The body of the replayed answer, or the failure's message as a text. Compared with
    // EXPECT_TRUE: a failure then does not print thousands of elements.
    Json Replayed(const Json& arguments)
    {
        auto answer = client.Call("variables", arguments);
        if (!answer) {
            return "no answer";
        }
        return answer->value("success", false) ? (*answer)["body"] : Json(answer->value("message", ""));
    }

    Json UndoEventAfter(const std::string& command, const Json& arguments)
    {
        Ok(command, arguments);
        auto event = client.WaitEvent("undo");
        return event ? (*event)["body"] : Json();
    }
};

// One answer of 1,000 elements is beyond what one answer may take of the record; a page
// of the same vector, and the locals, are kept.
TEST_F(TimeTravelBudgetTest, AnAnswerTooLargeToKeepIsReplayedAsNotAskedAndTheRestOfItsStopIs)
{
    const int thread = StartRounds(1000);
    ASSERT_NE(thread, 0);
    Asked asked = Inspect(thread);
    ASSERT_EQ(asked.elements["body"]["variables"].size(), 1000U);
    Json pageArguments = asked.elementsArguments;
    pageArguments["start"] = 100;
    pageArguments["count"] = 50;
    Json page = Ok("variables", pageArguments);
    ASSERT_EQ(page["body"]["variables"].size(), 50U);

    Ok("undo", {{"undoEnable", true}});
    EXPECT_TRUE(Replayed(asked.localsArguments) == asked.locals["body"]);
    EXPECT_TRUE(Replayed(asked.elementsArguments) == NOT_SAVED);
    EXPECT_TRUE(Replayed(pageArguments) == page["body"]);
}

// Each stop's elements take about an eighth of the budget: the newest stops stay whole
// and the oldest leave the record, its list and its replay.
TEST_F(TimeTravelBudgetTest, BeyondTheBudgetTheOldestStopsLeaveTheRecord)
{
    constexpr int STOPS = 10;
    int thread = StartRounds(200);
    ASSERT_NE(thread, 0);
    std::vector<Asked> asked;
    for (int stop = 0; stop < STOPS; ++stop) {
        if (stop > 0) {
            Ok("continue", {{"threadId", thread}});
            thread = NextThread();
            ASSERT_NE(thread, 0);
        }
        asked.push_back(Inspect(thread));
    }

    Json points = Ok("recordPoints", {{"filters", {"breakpoint"}}})["body"]["recordPoints"];
    ASSERT_TRUE(points.is_array()) << points.dump();
    const int kept = static_cast<int>(points.size());
    EXPECT_LT(kept, STOPS);
    EXPECT_GE(kept, 3);
    for (int i = 0; i < kept; ++i) {
        EXPECT_EQ(points[i].value("id", 0), STOPS - kept + 1 + i) << points.dump();
    }

    Ok("undo", {{"undoEnable", true}});
    for (int stop = STOPS - 1; stop >= STOPS - kept; --stop) {
        SCOPED_TRACE("stop " + std::to_string(stop + 1));
        EXPECT_TRUE(Replayed(asked[stop].localsArguments) == asked[stop].locals["body"]);
        EXPECT_TRUE(Replayed(asked[stop].elementsArguments) == asked[stop].elements["body"]);
        Json back = UndoEventAfter("reverseStepOver", {{"threadId", thread}});
        EXPECT_EQ(back.contains("text"), stop == STOPS - kept) << back.dump();
    }
    auto dropped = client.Call("gotoRecordPoint", {{"recordPointId", 1}});
    ASSERT_TRUE(dropped);
    EXPECT_FALSE(dropped->value("success", true));
    EXPECT_EQ(dropped->value("message", ""), "ERROR: GotoRecordPointRequest invalid event id");
}

}  // namespace
}  // namespace Dap::Test

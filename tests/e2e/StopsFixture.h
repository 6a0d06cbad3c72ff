#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/SessionFixture.h"
#include "support/SourceMarkers.h"

namespace Dap::Test {

// The built ferrand debugging the stops debuggee in one of its modes.
class StopsFixture : public SessionFixture {
protected:
    void SetUp() override { StartAdapter(); }

    static int LineOf(const std::string& marker) { return LineOfMarker(DEBUGGEE_STOPS_SOURCE, "STOP " + marker); }

    // initialize, launch in the mode, source breakpoints at the markers, then configurationDone.
    void Start(const std::string& mode, const std::vector<std::string>& markers = {},
        const Json& functionBreakpoints = Json::array())
    {
        ASSERT_TRUE(Initialize().value("success", false));
        Ok("launch", {{"program", DEBUGGEE_STOPS}, {"args", {mode}}});
        Json lines = Json::array();
        for (const std::string& marker : markers) {
            lines.push_back({{"line", LineOf(marker)}});
        }
        Ok("setBreakpoints", {{"source", {{"path", DEBUGGEE_STOPS_SOURCE}}}, {"breakpoints", lines}});
        Ok("setFunctionBreakpoints", {{"breakpoints", functionBreakpoints}});
        Ok("configurationDone");
    }

    // Stops on the line before the endless loop and steps onto the loop's line, a step
    // over which never ends by itself; the stopped thread.
    int StopOnTheLoop()
    {
        Start("spin", {"before spin"});
        const int thread = StopBody().value("threadId", 0);
        Ok("next", {{"threadId", thread}});
        Json step = StopBody();
        EXPECT_EQ(step.value("reason", ""), "step");
        EXPECT_EQ(TopFrame(thread).second, LineOf("spin"));
        return thread;
    }

    std::optional<Json> Ok(const std::string& command, const Json& arguments = nullptr)
    {
        auto response = client.Call(command, arguments);
        EXPECT_TRUE(response && response->value("success", false))
            << command << ": " << (response ? response->dump() : "no response");
        return response;
    }

    // The body of the next stopped event; an empty object when none came.
    Json StopBody()
    {
        auto stopped = NextStop();
        EXPECT_TRUE(stopped) << "no stopped event";
        return stopped ? (*stopped)["body"] : Json::object();
    }

    // The innermost frame of the thread: its function name and line.
    std::pair<std::string, int> TopFrame(int threadId)
    {
        auto trace = Ok("stackTrace", {{"threadId", threadId}, {"startFrame", 0}, {"levels", 1}});
        if (!trace || (*trace)["body"]["stackFrames"].empty()) {
            return {"", 0};
        }
        const Json& frame = (*trace)["body"]["stackFrames"][0];
        return {frame.value("name", ""), frame.value("line", 0)};
    }

    // The value of the expression in the innermost frame of the thread.
    std::string ValueAtTop(int thread, const std::string& expression)
    {
        auto trace = Ok("stackTrace", {{"threadId", thread}, {"startFrame", 0}, {"levels", 1}});
        const Json frames = trace ? (*trace)["body"]["stackFrames"] : Json::array();
        const int frame = frames.empty() ? 0 : frames[0].value("id", 0);
        auto value = Ok("evaluate", {{"expression", expression}, {"frameId", frame}, {"context", "watch"}});
        return value ? (*value)["body"].value("result", "") : "";
    }

    // The stopped events received so far.
    int StopCount() const
    {
        const auto& history = client.History();
        return static_cast<int>(std::count_if(history.begin(), history.end(), [](const Json& message) {
            return message.value("type", "") == "event" && message.value("event", "") == "stopped";
        }));
    }

    // Ids that LLDB keeps for itself are negative and never shown to a client.
    static void ExpectNoInternalIds(const Json& body)
    {
        for (const Json& id : body.value("hitBreakpointIds", Json::array())) {
            EXPECT_GT(id.get<int64_t>(), 0) << body.dump();
        }
    }
};

}  // namespace Dap::Test

#pragma once

#include <string>

#include "e2e/InspectingSession.h"
#include "support/SourceMarkers.h"

namespace Dap::Test {

// The built adapter stopped at a marker line of a debuggee whose values live in the
// caller of the stopped function: the stopped thread, the caller's frame and its Locals reference, and
// short forms of the requests the tests send.
class CallerFrameSession : public InspectingSession {
protected:
    // launchExtras are added to the launch arguments.
    void StopAtMarker(const std::string& program, const std::string& source, const std::string& marker,
        const Json& launchExtras = Json::object())
    {
        StartAdapter();
        ASSERT_TRUE(Initialize().value("success", false));
        Json launch = {{"program", program}, {"cwd", dir.Path()}};
        launch.update(launchExtras);
        Body("launch", launch);
        const Json line = Json::array({{{"line", LineOfMarker(source, marker)}}});
        Body("setBreakpoints", {{"source", {{"path", source}}}, {"breakpoints", line}});
        Body("configurationDone", nullptr);
        auto stopped = NextStop();
        ASSERT_TRUE(stopped);
        thread = (*stopped)["body"].value("threadId", 0);
        Json frames = Body("stackTrace", {{"threadId", thread}, {"startFrame", 0}, {"levels", 2}})["stackFrames"];
        ASSERT_EQ(frames.size(), 2U);
        callerFrame = frames[1].value("id", int64_t{0});
        callerName = frames[1].value("name", "");
        locals = Body("scopes", {{"frameId", callerFrame}})["scopes"][0].value("variablesReference", int64_t{0});
    }

    // The evaluate response in the caller's frame, whether it succeeded or not.
    Json EvaluateResponse(const std::string& expression)
    {
        auto response =
            client.Call("evaluate", {{"expression", expression}, {"frameId", callerFrame}, {"context", "watch"}});
        return response ? *response : Json::object();
    }

    int thread = 0;
    int64_t callerFrame = 0;
    std::string callerName;
    int64_t locals = 0;
};

}  // namespace Dap::Test

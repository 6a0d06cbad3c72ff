#pragma once

#include <optional>
#include <string>
#include <vector>

#include "e2e/InspectingSession.h"
#include "support/SourceMarkers.h"

namespace Dap::Test {

// The built adapter with its debuggee stopped at a marker line: the stopped thread,
// its top frame and that frame's Locals reference, and helpers to list, follow and
// assign what they hold.
class StoppedSession : public InspectingSession {
protected:
    // Launches program with a breakpoint on each marker line of source and runs to the first stop.
    void StopAt(const std::string& program, const std::string& source, const std::vector<std::string>& markers)
    {
        StartAdapter();
        ASSERT_TRUE(Initialize().value("success", false));
        Body("launch", {{"program", program}, {"cwd", dir.Path()}});
        Json lines = Json::array();
        for (const std::string& marker : markers) {
            lines.push_back({{"line", LineOfMarker(source, marker)}});
        }
        Body("setBreakpoints", {{"source", {{"path", source}}}, {"breakpoints", lines}});
        Body("configurationDone", nullptr);
        ASSERT_NO_FATAL_FAILURE(AwaitStop());
    }

    // Waits for the next stop and takes its event's body and its top frame.
    void AwaitStop()
    {
        auto stopped = NextStop();
        ASSERT_TRUE(stopped);
        stop = (*stopped)["body"];
        thread = stop.value("threadId", 0);
        const Json frames = Body("stackTrace", {{"threadId", thread}, {"startFrame", 0}, {"levels", 1}})["stackFrames"];
        ASSERT_EQ(frames.size(), 1U);
        top = frames[0];
        frame = top.value("id", int64_t{0});
        locals = Body("scopes", {{"frameId", frame}})["scopes"][0].value("variablesReference", int64_t{0});
    }

    void Resume(const std::string& command)
    {
        Body(command, {{"threadId", thread}});
        ASSERT_NO_FATAL_FAILURE(AwaitStop());
    }

    // The value reached from the Locals by names, each a child of the one before.
    Json Follow(const std::vector<std::string>& names) { return Follow(locals, names); }

    // The same from the children of another reference.
    Json Follow(int64_t reference, const std::vector<std::string>& names)
    {
        Json variable;
        for (const std::string& name : names) {
            variable = Child(reference, name);
            reference = variable.value("variablesReference", int64_t{0});
        }
        return variable;
    }

    // Assigns the text to the value that Follow reaches by the names; the whole response.
    std::optional<Json> Assign(const std::vector<std::string>& names, const std::string& text)
    {
        const std::vector<std::string> parent(names.begin(), names.end() - 1);
        const int64_t reference = parent.empty() ? locals : Follow(parent).value("variablesReference", int64_t{0});
        return client.Call("setVariable", {{"variablesReference", reference}, {"name", names.back()}, {"value", text}});
    }

    static std::vector<std::string> Values(const Json& variables)
    {
        std::vector<std::string> values;
        for (const Json& variable : variables) {
            values.push_back(variable.value("name", "") + "=" + variable.value("value", ""));
        }
        return values;
    }

    Json stop;
    int thread = 0;
    Json top;
    int64_t frame = 0;
    int64_t locals = 0;
};

}  // namespace Dap::Test

// A DAP client inspects the stopped inspection debuggee through the built adapter.
#include <fstream>

#include "common/CommonUtils.h"
#include "e2e/SessionFixture.h"
#include "support/SourceMarkers.h"

namespace Dap::Test {
namespace {

// Starts the adapter, stops the inspection debuggee at its marker, and reads each answer's body.
class InspectionTest : public SessionFixture {
protected:
    // Lines are looked up by marker in the debuggee's source, so the expectations follow edits to
    // that file.
    static int LineOf(const std::string& marker) { return LineOfMarker(DEBUGGEE_INSPECTION_SOURCE, marker); }

    // Launches the debuggee with an LLDB breakpoint typed in the console and waits for its stop.
    int StopAtInspect()
    {
        // The steps keep this order: initialize, launch, then the breakpoint typed in the console,
        // and only then configurationDone, so the breakpoint already exists when the program
        // starts running.
        StartAdapter();
        EXPECT_TRUE(Initialize().value("success", false));
        auto launch = client.Call("launch", {{"program", DEBUGGEE_INSPECTION}, {"cwd", dir.Path()}});
        EXPECT_TRUE(launch && launch->value("success", false));
        const std::string command = "breakpoint set --file inspection.cpp --line " + std::to_string(LineOf("BREAK inspect"));
        // The console output must name "Breakpoint 1", the first breakpoint of the session.
        EXPECT_TRUE(Body("debugInConsole", {{"debugCommand", command}}).value("output", "").find("Breakpoint 1") !=
            std::string::npos);
        EXPECT_TRUE(client.Call("configurationDone"));
        auto stopped = NextStop();
        // The result is 0 when no stop arrives, and the caller asserts that it is not 0.
        return stopped ? (*stopped)["body"].value("threadId", 0) : 0;
    }

    Json Body(const std::string& command, const Json& arguments)
    {
        auto response = client.Call(command, arguments);
        EXPECT_TRUE(response && response->value("success", false)) << command << ": " << (response ? response->dump() : "none");
        return response && response->contains("body") ? (*response)["body"] : Json();
    }

    // Returns the first variable with the name, or a null Json when none has it.
    static Json Named(const Json& variables, const std::string& name)
    {
        for (const Json& variable : variables) {
            if (variable.value("name", "") == name) {
                return variable;
            }
        }
        return Json();
    }
};

TEST_F(InspectionTest, StackScopesVariablesEvaluateSetVariableAndMemory)
{
    const int thread = StopAtInspect();
    ASSERT_NE(thread, 0);
    // Only one frame is asked for, yet totalFrames still counts Inspect and at least one caller.
    Json stack = Body("stackTrace", {{"threadId", thread}, {"startFrame", 0}, {"levels", 1}});
    ASSERT_EQ(stack["stackFrames"].size(), 1U);
    EXPECT_GE(stack.value("totalFrames", 0), 2);
    const Json top = stack["stackFrames"][0];
    EXPECT_EQ(top.value("name", ""), "Inspect(int)");
    EXPECT_EQ(top.value("line", 0), LineOf("BREAK inspect"));
    EXPECT_EQ(top["source"].value("path", ""), DEBUGGEE_INSPECTION_SOURCE);
    const int64_t frameId = top.value("id", int64_t{0});

    Json scopes = Body("scopes", {{"frameId", frameId}})["scopes"];
    // Four scopes are expected; index 0 holds the locals and index 2 the globals.
    ASSERT_EQ(scopes.size(), 4U);
    EXPECT_EQ(scopes[2].value("name", ""), "Globals");
    Json locals = Body("variables", {{"variablesReference", scopes[0]["variablesReference"]}})["variables"];
    Json point = Named(locals, "point");
    EXPECT_EQ(point.value("value", ""), "{...}");
    Json members = Body("variables", {{"variablesReference", point["variablesReference"]}})["variables"];
    EXPECT_EQ(Named(members, "y").value("evaluateName", ""), "point.y");
    Json globals = Body("variables", {{"variablesReference", scopes[2]["variablesReference"]}})["variables"];
    // Globals are listed under names that begin with "::".
    EXPECT_EQ(Named(globals, "::globalCounter").value("value", ""), "7");

    // 4 + 1 gives "5", which also checks that point.y is 4.
    EXPECT_EQ(Body("evaluate", {{"expression", "point.y + 1"}, {"frameId", frameId}}).value("result", ""), "5");
    // The new value is an expression: "40 + 2" is evaluated and the variable is shown as 42.
    Json set = Body("setVariable", {{"variablesReference", scopes[0]["variablesReference"]}, {"name", "argument"},
        {"value", "40 + 2"}});
    EXPECT_EQ(set.value("value", ""), "42");
    Json address = Body("evaluate", {{"expression", "&values"}, {"frameId", frameId}});
    // The memoryReference returned by evaluating &values is passed straight back to readMemory to
    // read 8 bytes.
    Json memory = Body("readMemory", {{"memoryReference", address.value("memoryReference", "")}, {"count", 8}});
    // readMemory sends its bytes as base64, so the data is decoded before it is checked.
    const std::string bytes = CommonUtils::Base64Decode(memory.value("data", ""));
    ASSERT_EQ(bytes.size(), 8U);
    EXPECT_EQ(bytes[4], 1);

    // After a step, frame ids handed out before the new stop no longer hold: "scopes" on the old
    // id is refused, and the message names that id.
    auto next = client.Call("next", {{"threadId", thread}});
    ASSERT_TRUE(next && next->value("success", false));
    ASSERT_TRUE(NextStop());
    auto stale = client.Call("scopes", {{"frameId", frameId}});
    ASSERT_TRUE(stale);
    EXPECT_FALSE(stale->value("success", true));
    EXPECT_EQ(stale->value("message", ""), "ERROR: Invalid frame, curFrameId=" + std::to_string(frameId));
}

}  // namespace
}  // namespace Dap::Test

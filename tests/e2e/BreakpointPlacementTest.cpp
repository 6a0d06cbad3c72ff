// "verified" means placed: a breakpoint is answered verified only where LLDB found
// code for it, at the line where it stops; one that finds none is answered with a
// message; and a breakpoint that a library loaded later places is told of, with a
// "changed" event, before the program stops there.
#include "e2e/StopsFixture.h"

namespace Dap::Test {
namespace {

class BreakpointPlacementTest : public StopsFixture {
protected:
    static int EditsLine(const std::string& marker) { return LineOfMarker(DEBUGGEE_EDITS_SOURCE, "EDIT " + marker); }

    // The single answered breakpoint of a request with one entry.
    Json Answer(const std::string& command, const Json& arguments)
    {
        auto response = Ok(command, arguments);
        const Json answered = response ? (*response)["body"]["breakpoints"] : Json::array();
        EXPECT_EQ(answered.size(), 1u) << command;
        return answered.empty() ? Json::object() : answered[0];
    }

    Json SourceEntry(const std::string& path, int line)
    {
        return Answer("setBreakpoints", {{"source", {{"path", path}}}, {"breakpoints", {{{"line", line}}}}});
    }

    Json FunctionEntry(const std::string& name)
    {
        return Answer("setFunctionBreakpoints", {{"breakpoints", {{{"name", name}}}}});
    }

    // Index in the history of the first message that satisfies the predicate, waiting for it.
    int IndexOf(const DapClient::Predicate& predicate)
    {
        EXPECT_TRUE(client.WaitFor(predicate));
        return client.IndexInHistory(predicate);
    }
};

struct NowhereCase {
    const char* name;
    const char* path;  // empty for the function breakpoint
    int line;
};

std::ostream& operator<<(std::ostream& out, const NowhereCase& row)
{
    return out << row.name;
}

class NotPlacedTest : public BreakpointPlacementTest, public testing::WithParamInterface<NowhereCase> {};

// A breakpoint without code to stop at is not verified, and the message says why.
TEST_P(NotPlacedTest, IsAnsweredUnverifiedWithAMessage)
{
    const NowhereCase& row = GetParam();
    ASSERT_TRUE(Initialize().value("success", false));
    Ok("launch", {{"program", DEBUGGEE_EDITS}});
    const Json answer = *row.path == '\0' ? FunctionEntry("NoSuchFunction") : SourceEntry(row.path, row.line);
    EXPECT_FALSE(answer.value("verified", true)) << answer.dump();
    EXPECT_FALSE(answer.value("message", "").empty()) << answer.dump();
    EXPECT_GT(answer.value("id", 0), 0) << answer.dump();
}

INSTANTIATE_TEST_SUITE_P(Places, NotPlacedTest,
    testing::Values(NowhereCase{"LineAfterTheCode", DEBUGGEE_EDITS_SOURCE, 100000},
        NowhereCase{"FileNotInTheProgram", "/nowhere/absent.cpp", 3}, NowhereCase{"UnknownFunction", "", 0}),
    [](const testing::TestParamInfo<NowhereCase>& info) { return std::string(info.param.name); });

// A breakpoint on a blank line stops at the next line with code, and is answered there.
TEST_F(BreakpointPlacementTest, BlankLineIsAnsweredAtTheLineWhereItStops)
{
    ASSERT_TRUE(Initialize().value("success", false));
    Ok("launch", {{"program", DEBUGGEE_EDITS}});
    const Json answer = SourceEntry(DEBUGGEE_EDITS_SOURCE, EditsLine("after blank") - 1);
    EXPECT_TRUE(answer.value("verified", false)) << answer.dump();
    EXPECT_EQ(answer.value("line", 0), EditsLine("after blank")) << answer.dump();
    EXPECT_FALSE(answer.contains("message")) << answer.dump();
}

// Breakpoints in a library that the program opens with dlopen are placed when it is
// loaded: the client hears so before the program stops there.
TEST_F(BreakpointPlacementTest, LibraryLoadedLaterPlacesItsBreakpointsBeforeTheStop)
{
    ASSERT_TRUE(Initialize().value("success", false));
    Ok("launch", {{"program", DEBUGGEE_LOADER}, {"args", {DEBUGGEE_PLUGIN}}});
    const int line = LineOfMarker(DEBUGGEE_PLUGIN_SOURCE, "PLUGIN work");
    const Json source = SourceEntry(DEBUGGEE_PLUGIN_SOURCE, line);
    const Json function = FunctionEntry("PluginWork");
    EXPECT_FALSE(source.value("verified", true)) << source.dump();
    EXPECT_FALSE(function.value("verified", true)) << function.dump();
    Ok("configurationDone");

    const auto changed = [](const Json& answered) {
        const int id = answered.value("id", -1);
        return [id](const Json& message) {
            return message.value("event", "") == "breakpoint" && message["body"].value("reason", "") == "changed" &&
                message["body"]["breakpoint"].value("id", 0) == id &&
                message["body"]["breakpoint"].value("verified", false);
        };
    };
    const int sourcePlaced = IndexOf(changed(source));
    const int functionPlaced = IndexOf(changed(function));
    const int stopped = IndexOf([](const Json& message) { return message.value("event", "") == "stopped"; });
    EXPECT_LT(sourcePlaced, stopped);
    EXPECT_LT(functionPlaced, stopped);
    const Json& placed = client.History()[sourcePlaced]["body"]["breakpoint"];
    EXPECT_EQ(placed.value("line", 0), line) << placed.dump();
    EXPECT_FALSE(placed.contains("message")) << placed.dump();
    const Json stop = client.History()[stopped]["body"];
    const Json hit = stop.value("hitBreakpointIds", Json::array());
    EXPECT_FALSE(hit.empty()) << stop.dump();
}

}  // namespace
}  // namespace Dap::Test

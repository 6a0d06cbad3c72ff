// The breakpoint requests and events end to end: the built ferrand driven over
// its console by a DAP client, debugging the breakpoints debuggee.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "breakpoints/BreakpointFixture.h"
#include "support/DapClient.h"
#include "support/TempDir.h"

namespace Dap::Test {
namespace {

using Json = nlohmann::json;

// Starts the adapter binary as a child process using the LLDB-API debugger, with its logs in a
// fresh temporary directory, and speaks DAP to it through DapClient.
class BreakpointSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(client.Start(FERRAND_BIN, {"--debuggertype=lldbapi", "--logpath=" + logs.Path()}));
    }

    void TearDown() override
    {
        // Asks for the debuggee to be terminated, then waits for the adapter to exit.
        client.Call("disconnect", {{"terminateDebuggee", true}});
        client.WaitExit();
    }

    void Launch(bool linesStartAt1)
    {
        ASSERT_TRUE(Succeeds("initialize", {{"adapterID", "ferrand-test"}, {"linesStartAt1", linesStartAt1}}));
        ASSERT_TRUE(Succeeds("launch", {{"program", DEBUGGEE_BREAKPOINTS}}));
    }

    bool Succeeds(const std::string& command, const Json& arguments)
    {
        auto response = client.Call(command, arguments);
        // A missing response, or a response without a success field, counts as a failure.
        return response && response->value("success", false);
    }

    Json Body(const std::string& command, const Json& arguments)
    {
        auto response = client.Call(command, arguments);
        EXPECT_TRUE(response && response->value("success", false)) << command;
        // The body is returned even from a failed call; a missing response or body gives an empty
        // object, so callers can index it.
        return response ? response->value("body", Json::object()) : Json::object();
    }

    Json NextStop()
    {
        auto stopped = client.WaitEvent("stopped");
        return stopped ? (*stopped)["body"] : Json::object();
    }

    Json TopFrame(int64_t threadId)
    {
        Json frames = Body("stackTrace", {{"threadId", threadId}})["stackFrames"];
        // An empty stack gives an empty object, and its value() lookups then yield their defaults.
        return frames.empty() ? Json::object() : frames[0];
    }

    std::string Evaluate(const std::string& expression, int64_t frameId)
    {
        return Body("evaluate", {{"expression", expression}, {"frameId", frameId}}).value("result", "");
    }

    TempDir logs;
    DapClient client;
};

// A client counting lines from 0: a conditional source breakpoint, then an exception breakpoint.
TEST_F(BreakpointSessionTest, ConditionalSourceAndExceptionBreakpoints)
{
    Launch(false);
    // This client counts lines from 0, so it uses one less than the 1-based line of the marker.
    const int64_t loop = LineOf("loop") - 1;
    Json source = Body("setBreakpoints", {{"source", {{"path", DEBUGGEE_BREAKPOINTS_SOURCE}}},
                                             {"breakpoints", {{{"line", loop}, {"condition", "i == 3"}}}}});
    ASSERT_EQ(source["breakpoints"].size(), 1u);
    // The answer must give the line in the client's own 0-based numbering.
    EXPECT_EQ(source["breakpoints"][0]["line"], loop);
    EXPECT_TRUE(source["breakpoints"][0]["verified"].get<bool>());
    Json exception = Body("setExceptionBreakpoints", {{"filters", {"throw"}}});
    // A filter other than throw and catch must fail the request with the message below.
    auto refused = client.Call("setExceptionBreakpoints", {{"filters", {"throw", "finally"}}});
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->value("success", true));
    EXPECT_EQ(refused->value("message", ""), "ERROR: The filters have fields except throw and catch.");
    ASSERT_TRUE(Succeeds("configurationDone", Json::object()));

    Json stop = NextStop();
    EXPECT_EQ(stop.value("reason", ""), "breakpoint");
    // hitBreakpointIds must hold exactly the id that the setBreakpoints answer gave.
    EXPECT_EQ(stop["hitBreakpointIds"], Json::array({source["breakpoints"][0]["id"]}));
    Json frame = TopFrame(stop.value("threadId", 0));
    EXPECT_EQ(frame.value("line", -1), loop);
    // Given the condition, the first stop must have i equal to 3.
    EXPECT_EQ(Evaluate("i", frame.value("id", 0)), "3");

    // Clearing the file's breakpoints leaves the throw exception breakpoint to cause the next
    // stop.
    ASSERT_TRUE(Succeeds("setBreakpoints", {{"source", {{"path", DEBUGGEE_BREAKPOINTS_SOURCE}}}, {"breakpoints", Json::array()}}));
    ASSERT_TRUE(Succeeds("continue", {{"threadId", stop.value("threadId", 0)}}));
    stop = NextStop();
    EXPECT_EQ(stop.value("reason", ""), "breakpoint");
    EXPECT_EQ(stop["hitBreakpointIds"], Json::array({exception["breakpoints"][0]["id"]}));
    // find returning 0 means the top frame's name begins with the name of the C++ runtime's throw
    // function.
    EXPECT_EQ(TopFrame(stop.value("threadId", 0)).value("name", "").find("__cxa_throw"), 0u);
}

// The instruction pointer of a stack frame is a reference an instruction breakpoint takes.
TEST_F(BreakpointSessionTest, FunctionAndInstructionBreakpoints)
{
    Launch(true);
    Json function = Body("setFunctionBreakpoints", {{"breakpoints", {{{"name", "Square"}}}}});
    ASSERT_TRUE(Succeeds("configurationDone", Json::object()));
    Json stop = NextStop();
    EXPECT_EQ(stop.value("reason", ""), "function breakpoint");
    EXPECT_EQ(stop["hitBreakpointIds"], Json::array({function["breakpoints"][0]["id"]}));
    // The instruction pointer of the stop becomes the reference for the instruction breakpoint
    // below.
    const std::string pc = TopFrame(stop.value("threadId", 0)).value("instructionPointerReference", "");
    ASSERT_FALSE(pc.empty());

    Json instruction = Body("setInstructionBreakpoints",
        {{"breakpoints", {{{"instructionReference", pc}}, {{"instructionReference", "0xno"}}}}});
    ASSERT_EQ(instruction["breakpoints"].size(), 2u);
    EXPECT_TRUE(instruction["breakpoints"][0]["verified"].get<bool>());
    EXPECT_EQ(instruction["breakpoints"][1].value("message", ""), "Invalid instruction reference.");
    // Without the function breakpoint, the instruction breakpoint must be the one that stops the
    // process next, at the same instruction pointer.
    ASSERT_TRUE(Succeeds("setFunctionBreakpoints", {{"breakpoints", Json::array()}}));
    ASSERT_TRUE(Succeeds("continue", {{"threadId", stop.value("threadId", 0)}}));
    stop = NextStop();
    EXPECT_EQ(stop.value("reason", ""), "instruction breakpoint");
    EXPECT_EQ(stop["hitBreakpointIds"], Json::array({instruction["breakpoints"][0]["id"]}));
    EXPECT_EQ(TopFrame(stop.value("threadId", 0)).value("instructionPointerReference", ""), pc);
}

// Console commands reach the client as breakpoint events, the data breakpoints it set
// itself do not; loaded modules come as "library-loaded," output lines.
TEST_F(BreakpointSessionTest, ConsoleBreakpointsDataBreakpointsAndModuleEvents)
{
    Launch(true);
    ASSERT_TRUE(Succeeds("setBreakpoints", {{"source", {{"path", DEBUGGEE_BREAKPOINTS_SOURCE}}},
                                               {"breakpoints", {{{"line", LineOf("after loop")}}}}}));
    ASSERT_TRUE(Succeeds("configurationDone", Json::object()));
    Json stop = NextStop();
    // Module loads reach the client as console output lines that begin with this prefix.
    auto modules = client.WaitFor([](const Json& message) {
        return message.value("event", "") == "output" &&
            message["body"].value("output", "").starts_with("library-loaded,target-name=\"");
    });
    ASSERT_TRUE(modules);

    Json info = Body("dataBreakpointInfo", {{"name", "total"}});
    EXPECT_EQ(info.value("description", ""), "total");
    Json data = Body("setDataBreakpoints",
        {{"breakpoints", {{{"dataId", info.value("dataId", "")}, {"accessType", "write"}}, {{"dataId", ""}}}}});
    ASSERT_EQ(data["breakpoints"].size(), 2u);
    EXPECT_TRUE(data["breakpoints"][0]["verified"].get<bool>());
    EXPECT_EQ(data["breakpoints"][1].value("message", ""), "DataId is empty.");

    // debugInConsole runs an LLDB command, and the breakpoint it makes must reach the client as a
    // "new" breakpoint event.
    ASSERT_TRUE(Succeeds("debugInConsole", {{"debugCommand", "breakpoint set --name Thrower"}}));
    auto added = client.WaitFor([](const Json& message) {
        return message.value("event", "") == "breakpoint" && message["body"].value("reason", "") == "new" &&
            message["body"]["breakpoint"].value("message", "") == "Function Breakpoint";
    });
    ASSERT_TRUE(added);
    EXPECT_EQ((*added)["body"]["breakpoint"]["source"].value("name", ""), "Thrower");
    // The listener tells of LLDB's changes in order: the client's own watchpoint came before.
    EXPECT_EQ(client.IndexInHistory([](const Json& message) {
        // An index of -1 means that no message in the history matched.
        return message.value("event", "") == "breakpoint" && message["body"].contains("dataBreakpoint");
    }), -1) << "the client heard of its own data breakpoint";

    ASSERT_TRUE(Succeeds("debugInConsole", {{"debugCommand", "watchpoint set variable point"}}));
    auto watched = client.WaitFor([](const Json& message) {
        return message.value("event", "") == "breakpoint" && message["body"].value("reason", "") == "new" &&
            message["body"].contains("dataBreakpoint");
    });
    ASSERT_TRUE(watched);
    EXPECT_EQ((*watched)["body"]["breakpoint"].value("message", ""), "Data Breakpoint");
    // The watchpoint is set without an access type and must be reported as "write".
    EXPECT_EQ((*watched)["body"]["dataBreakpoint"].value("accessType", ""), "write");
}

// The peak resident memory of a process in KiB, from /proc; 0 when it cannot be read.
int64_t PeakMemoryKiB(pid_t pid)
{
    // Reads the status file of the process under /proc.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            // The line reads "VmHWM:", then spaces, the number and " kB"; stoll skips the spaces
            // and stops at the unit.
            return std::stoll(line.substr(6));
        }
    }
    // Also the result when the file cannot be opened.
    return 0;
}

// A data breakpoint on more memory than the hardware watches is refused at once,
// before LLDB would spend about 24 bytes of the adapter's memory on every byte of it
// (16 MiB cost about 400 MB); dataBreakpointInfo says so of a too large variable.
TEST_F(BreakpointSessionTest, OversizedDataBreakpointLeavesTheAdapterMemoryAlone)
{
    Launch(true);
    ASSERT_TRUE(Succeeds("setBreakpoints", {{"source", {{"path", DEBUGGEE_BREAKPOINTS_SOURCE}}},
                                               {"breakpoints", {{{"line", LineOf("after loop")}}}}}));
    ASSERT_TRUE(Succeeds("configurationDone", Json::object()));
    NextStop();
    Json history = Body("dataBreakpointInfo", {{"name", "history"}});
    // The default "-" tells an absent dataId from an empty one; the answer must carry an empty
    // dataId.
    EXPECT_EQ(history.value("dataId", "-"), "");
    EXPECT_EQ(history.value("description", ""),
        "history is too large to watch: 64 bytes, at most 32 bytes can be watched (4 hardware watchpoints of 8 bytes).");
    const std::string total = Body("dataBreakpointInfo", {{"name", "total"}}).value("dataId", "");
    ASSERT_NE(total.find('/'), std::string::npos);
    const int64_t before = PeakMemoryKiB(client.Pid());
    ASSERT_GT(before, 0);
    // 16 << 20 is 16777216 bytes (16 MiB) starting at total's address, far beyond the 32 bytes the
    // hardware can watch.
    const std::string huge = total.substr(0, total.find('/')) + "/" + std::to_string(16 << 20);
    Json data = Body("setDataBreakpoints", {{"breakpoints", {{{"dataId", huge}, {"accessType", "write"}}}}});
    ASSERT_EQ(data["breakpoints"].size(), 1u);
    EXPECT_FALSE(data["breakpoints"][0].value("verified", true));
    EXPECT_EQ(data["breakpoints"][0].value("message", ""),
        "Cannot watch 16777216 bytes: at most 32 bytes can be watched (4 hardware watchpoints of 8 bytes).");
    // VmHWM only ever rises, so the difference gives the growth over the request; it must stay
    // under 65536 KiB.
    EXPECT_LT(PeakMemoryKiB(client.Pid()) - before, 64 * 1024);
}

}  // namespace
}  // namespace Dap::Test

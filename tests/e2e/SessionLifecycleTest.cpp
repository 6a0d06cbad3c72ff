// One adapter through more than one debuggee: a new run after the program has
// exited, and "disconnect", which ends the session and the adapter.
#include "e2e/SessionFixture.h"
#include "support/MarkerLine.h"

namespace Dap::Test {
namespace {

class SessionLifecycleTest : public SessionFixture {
protected:
    void SetUp() override { StartAdapter(); }

    // initialize, launch, a breakpoint at the probe's marked line and configurationDone;
    // the answers must succeed. Returns the breakpoint's id.
    int64_t StartProbeAtBreakpoint(const std::string& out)
    {
        Json initialize = Initialize();
        EXPECT_TRUE(initialize.value("success", false)) << initialize.dump();
        auto launch = client.Call("launch", {{"program", DEBUGGEE_PROBE}, {"args", {out}}});
        EXPECT_TRUE(launch && launch->value("success", false)) << (launch ? launch->dump() : "no answer");
        auto set = client.Call("setBreakpoints", {{"source", {{"path", DEBUGGEE_PROBE_SOURCE}}},
            {"breakpoints", {{{"line", FindMarkerLine(DEBUGGEE_PROBE_SOURCE, "BREAK here")}}}}});
        EXPECT_TRUE(set && set->value("success", false));
        const Json breakpoint = set ? (*set)["body"]["breakpoints"][0] : Json();
        EXPECT_TRUE(breakpoint.value("verified", false)) << breakpoint.dump();
        auto done = client.Call("configurationDone");
        EXPECT_TRUE(done && done->value("success", false));
        return breakpoint.value("id", int64_t{0});
    }

    // Consumes the "continued" events that have arrived so far.
    void ForgetContinuedEvents()
    {
        while (client.WaitEvent("continued", std::chrono::milliseconds(0))) {
        }
    }
};

// Each run stops at its breakpoint, continues, exits with the probe's status and
// terminates; the listener of LLDB's events is started again by each "initialize".
TEST_F(SessionLifecycleTest, EachRunAfterAnExitGivesTheEventsOfTheNewRun)
{
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const int64_t breakpoint = StartProbeAtBreakpoint(dir.File("probe" + std::to_string(run) + ".txt"));
        auto stopped = NextStop();
        ASSERT_TRUE(stopped);
        EXPECT_EQ((*stopped)["body"].value("reason", ""), "breakpoint");
        EXPECT_EQ((*stopped)["body"]["hitBreakpointIds"], Json::array({breakpoint}));
        ForgetContinuedEvents();
        auto resumed = client.Call("continue", {{"threadId", (*stopped)["body"]["threadId"]}});
        ASSERT_TRUE(resumed && resumed->value("success", false)) << (resumed ? resumed->dump() : "no answer");
        EXPECT_TRUE(client.WaitEvent("continued"));
        auto exited = client.WaitEvent("exited");
        ASSERT_TRUE(exited);
        EXPECT_EQ((*exited)["body"]["exitCode"], 3);
        ASSERT_TRUE(client.WaitEvent("terminated"));
    }
    EXPECT_EQ(client.WaitExit(), 0);
}

struct LateRequest {
    const char* command;
    const char* arguments;  // JSON text; "$frame" and "$locals" stand for ids the client was given
};

// Every command the adapter serves, with arguments that reach its operation.
const LateRequest LATE_REQUESTS[] = {
    {"configurationDone", "{}"},
    {"initialize", R"({"adapterID": "ferrand-test"})"},
    {"launch", R"({"program": "/bin/true"})"},
    {"attach", R"({"processId": 0})"},
    {"continue", R"({"threadId": 1})"},
    {"pause", R"({"threadId": 1})"},
    {"next", R"({"threadId": 1})"},
    {"stepIn", R"({"threadId": 1})"},
    {"stepOut", R"({"threadId": 1})"},
    {"setBreakpoints", R"({"source": {"path": "/tmp/late.c"}, "breakpoints": [{"line": 3}]})"},
    {"setFunctionBreakpoints", R"({"breakpoints": [{"name": "main"}]})"},
    {"setExceptionBreakpoints", R"({"filters": ["throw"]})"},
    {"dataBreakpointInfo", R"({"name": "argc", "variablesReference": "$locals"})"},
    {"setDataBreakpoints", R"({"breakpoints": [{"dataId": "0x1000/4"}]})"},
    {"setInstructionBreakpoints", R"({"breakpoints": [{"instructionReference": "0x1000"}]})"},
    {"debugInConsole", R"({"debugCommand": "bt"})"},
    {"threads", "{}"},
    {"stackTrace", R"({"threadId": 1})"},
    {"scopes", R"({"frameId": "$frame"})"},
    {"variables", R"({"variablesReference": "$locals"})"},
    {"evaluate", R"({"expression": "argc", "frameId": "$frame", "context": "watch"})"},
    {"setVariable", R"({"variablesReference": "$locals", "name": "argc", "value": "5"})"},
    {"source", R"({"sourceReference": 1000})"},
    {"readMemory", R"({"memoryReference": "0x1000", "count": 16})"},
    {"writeMemory", R"({"memoryReference": "0x1000", "data": "AAAA"})"},
    {"disassemble", R"({"memoryReference": "0x1000", "instructionCount": 4})"},
    {"setExecutionPoint", R"({"threadId": 1, "instructionReference": "0x1000"})"},
    {"reverseStepOver", R"({"threadId": 1})"},
    {"reverseContinue", R"({"threadId": 1})"},
    {"undo", R"({"undoEnable": false})"},
    {"gotoRecordPoint", R"({"recordPointId": 1})"},
    {"recordPoints", "{}"},
    {"disconnect", "{}"},
};

// "disconnect" ends the session: its answer, then "terminated", and the adapter ends by
// itself while its input is still open. The requests that the client sends after it,
// every command the adapter serves, are left unanswered and keep it from ending no more
// than they crash it.
TEST_F(SessionLifecycleTest, DisconnectIsAnsweredThenTerminatedAndTheAdapterEndsLeavingLaterRequests)
{
    StartProbeAtBreakpoint(dir.File("probe.txt"));
    auto stopped = NextStop();
    ASSERT_TRUE(stopped);
    auto trace = client.Call("stackTrace", {{"threadId", (*stopped)["body"]["threadId"]}});
    ASSERT_TRUE(trace && trace->value("success", false));
    const Json frame = (*trace)["body"]["stackFrames"][0]["id"];
    auto scopes = client.Call("scopes", {{"frameId", frame}});
    ASSERT_TRUE(scopes && scopes->value("success", false));
    const Json locals = (*scopes)["body"]["scopes"][0]["variablesReference"];
    const int disconnect = client.Request("disconnect");
    std::vector<int> late;
    for (const LateRequest& request : LATE_REQUESTS) {
        std::string text = request.arguments;
        for (const auto& [name, id] : {std::pair{"\"$frame\"", frame}, std::pair{"\"$locals\"", locals}}) {
            for (size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
                text.replace(at, std::string(name).size(), id.dump());
            }
        }
        late.push_back(client.Request(request.command, Json::parse(text)));
    }
    EXPECT_EQ(std::size(LATE_REQUESTS), 33u);

    auto answer = client.WaitResponse(disconnect);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->value("success", false)) << answer->dump();
    auto terminated = client.WaitEvent("terminated");
    ASSERT_TRUE(terminated);
    EXPECT_GT(client.IndexInHistory([](const Json& m) { return m.value("event", "") == "terminated"; }),
        client.IndexInHistory([disconnect](const Json& m) { return m.value("request_seq", -1) == disconnect; }));
    EXPECT_TRUE(WaitProcessEnd(client.Pid())) << "the adapter did not end by itself";
    for (int seq : late) {
        EXPECT_EQ(client.IndexInHistory([seq](const Json& m) { return m.value("request_seq", -1) == seq; }), -1)
            << "request " << seq << " was answered";
    }
    EXPECT_EQ(client.WaitExit(), 0);
}

}  // namespace
}  // namespace Dap::Test

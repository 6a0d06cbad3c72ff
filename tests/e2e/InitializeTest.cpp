// The first request of a session and the requests the adapter does not serve.
#include "e2e/SessionFixture.h"

namespace Dap::Test {
namespace {

const char* const FLAGS[] = {"supportsConfigurationDoneRequest", "supportsFunctionBreakpoints",
    "supportsConditionalBreakpoints", "supportsHitConditionalBreakpoints", "supportsSetVariable",
    "supportTerminateDebuggee", "supportsDataBreakpoints", "supportsReadMemoryRequest", "supportsWriteMemoryRequest",
    "supportsDisassembleRequest", "supportsSteppingGranularity", "supportsInstructionBreakpoints",
    "supportsSetExecutionPoint"};

class InitializeTest : public SessionFixture, public testing::WithParamInterface<bool> {};

TEST_P(InitializeTest, AnswersTheCapabilitiesWithOrWithoutRecording)
{
    const bool recording = GetParam();
    StartAdapter({recording ? "--ttd=1" : "--ttd=0"});
    Json response = Initialize();
    ASSERT_TRUE(response.value("success", false)) << response.dump();
    const Json& body = response["body"];
    for (const char* flag : FLAGS) {
        EXPECT_EQ(body.value(flag, false), true) << flag;
    }
    EXPECT_EQ(body["supportsTimeTravelDebugging"], recording);
    EXPECT_EQ(body["exceptionBreakpointFilters"], Json::parse(R"([
        {"filter": "catch", "label": "catch catch", "default": false},
        {"filter": "throw", "label": "catch throw", "default": false}])"));
    EXPECT_EQ(body["supportedTimeTravelRecordPointTypes"], Json::parse(R"(["step", "breakpoint",
        "function breakpoint", "instruction breakpoint", "data breakpoint", "exception"])"));
    EXPECT_EQ(body.size(), std::size(FLAGS) + 5);
}

INSTANTIATE_TEST_SUITE_P(Recording, InitializeTest, testing::Bool());

struct Refused {
    const char* command;
    const char* arguments;  // JSON text
    const char* message;
};

// A request the adapter does not serve is still answered: with success false, its own
// command, and a message that names it, logged as before; the session goes on.
TEST_F(SessionFixture, UnservedRequestsAreRefusedByNameAndASecondInitializeFails)
{
    StartAdapter();
    const Refused beforeInitialize[] = {
        {"threads", "{}", R"(The first request must be "initialize", not "threads".)"},
        {"exceptionInfo", R"({"threadId": 1})", R"(Unsupported command: "exceptionInfo".)"},
    };
    const Refused afterInitialize[] = {
        {"exceptionInfo", R"({"threadId": 1})", R"(Unsupported command: "exceptionInfo".)"},
        {"continueInReverse", R"({"threadId": 1})", R"(Unsupported command: "continueInReverse".)"},
        {"stepInReverse", R"({"threadId": 1})", R"(Unsupported command: "stepInReverse".)"},
        {"terminate", "{}", R"(Unsupported command: "terminate".)"},
        {"restart", "{}", R"(Unsupported command: "restart".)"},
        {"madeUpCommand", "null", R"(Unsupported command: "madeUpCommand".)"},
    };
    auto expectRefused = [this](const Refused& row) {
        auto response = client.Call(row.command, Json::parse(row.arguments));
        ASSERT_TRUE(response) << row.command << " was not answered";
        EXPECT_EQ(response->value("success", true), false) << row.command;
        EXPECT_EQ(response->value("command", ""), row.command);
        EXPECT_EQ(response->value("message", ""), row.message);
    };
    for (const Refused& row : beforeInitialize) {
        expectRefused(row);
    }
    EXPECT_TRUE(Initialize().value("success", false));
    for (const Refused& row : afterInitialize) {
        expectRefused(row);
    }
    Json second = Initialize();
    EXPECT_FALSE(second.value("success", true));
    EXPECT_EQ(second.value("message", ""), "Event listener is already running now.");
    auto threads = client.Call("threads");
    EXPECT_TRUE(threads && threads->value("success", false));
    std::string log = LogText();
    EXPECT_NE(log.find("Error: first command is not initialize request !"), std::string::npos);
    EXPECT_NE(log.find("command not supportted: terminate"), std::string::npos);
    EXPECT_EQ(client.WaitExit(), 0);
}

}  // namespace
}  // namespace Dap::Test

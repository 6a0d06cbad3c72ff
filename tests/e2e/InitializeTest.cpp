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

// Neither a request before "initialize" nor an unknown command is answered: the
// next response the client sees belongs to the request that follows them.
TEST_F(SessionFixture, UnservedRequestsAreOnlyLoggedAndASecondInitializeFails)
{
    StartAdapter();
    client.Request("threads");
    Json first = Initialize();
    EXPECT_TRUE(first.value("success", false));
    client.Request("terminate");
    Json second = Initialize();
    EXPECT_FALSE(second.value("success", true));
    EXPECT_EQ(second.value("message", ""), "Event listener is already running now.");
    int responses = 0;
    for (const Json& message : client.History()) {
        responses += message.value("type", "") == "response" ? 1 : 0;
    }
    EXPECT_EQ(responses, 2);
    std::string log = LogText();
    EXPECT_NE(log.find("Error: first command is not initialize request !"), std::string::npos);
    EXPECT_NE(log.find("command not supportted: terminate"), std::string::npos);
}

}  // namespace
}  // namespace Dap::Test

// The first request of a session, the requests the adapter does not serve and those whose
// arguments it cannot read.
#include "e2e/SessionFixture.h"

namespace Dap::Test {
namespace {

// Every one of these capabilities must be answered as true; a flag that is missing reads as false
// and fails.
const char* const FLAGS[] = {"supportsConfigurationDoneRequest", "supportsFunctionBreakpoints",
    "supportsConditionalBreakpoints", "supportsHitConditionalBreakpoints", "supportsSetVariable",
    "supportTerminateDebuggee", "supportsDataBreakpoints", "supportsReadMemoryRequest", "supportsWriteMemoryRequest",
    "supportsDisassembleRequest", "supportsSteppingGranularity", "supportsInstructionBreakpoints",
    "supportsSetExecutionPoint"};

// The parameter says whether the adapter starts with recording on, so each test runs once with
// --ttd=1 and once with --ttd=0.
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
    // The time-travel capability follows the command-line flag exactly, as a boolean rather than
    // as a missing member.
    EXPECT_EQ(body["supportsTimeTravelDebugging"], recording);
    // The filters are compared as a whole array, so their order (catch before throw), labels and
    // defaults must all match.
    EXPECT_EQ(body["exceptionBreakpointFilters"], Json::parse(R"([
        {"filter": "catch", "label": "catch catch", "default": false},
        {"filter": "throw", "label": "catch throw", "default": false}])"));
    EXPECT_EQ(body["supportedTimeTravelRecordPointTypes"], Json::parse(R"(["step", "breakpoint",
        "function breakpoint", "instruction breakpoint", "data breakpoint", "exception"])"));
    // The body has 13 flags plus exactly five other members, so 18 in all; any capability added to
    // or dropped from the answer fails here even when the checks above pass.
    EXPECT_EQ(body.size(), std::size(FLAGS) + 5);
}

// testing::Bool yields false and then true, giving the two instances of the test.
INSTANTIATE_TEST_SUITE_P(Recording, InitializeTest, testing::Bool());

// One request expected to be refused, with the exact message its answer must carry.
struct Refused {
    const char* command;
    const char* arguments;  // JSON text
    const char* message;
};

// Each row's request is written at once; the answer to the request after them comes
// after theirs, so each row is then either answered or left without an answer.
void ExpectRefusedBefore(DapClient& client, const std::vector<Refused>& rows, const std::function<void()>& next)
{
    std::vector<int> seqs;
    for (const Refused& row : rows) {
        // The arguments are parsed from text, so a row whose arguments are "null" sends a JSON
        // null rather than an object.
        seqs.push_back(client.Request(row.command, nlohmann::json::parse(row.arguments)));
    }
    // The next step runs only after every row has been written, so its answer proves the adapter
    // has already handled every row.
    next();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(std::string(rows[i].command) + " " + rows[i].arguments);
        auto response = client.WaitResponse(seqs[i], std::chrono::milliseconds(0));
        // A row without an answer is recorded and skipped, so the rows after it are still checked.
        if (!response) {
            ADD_FAILURE() << "not answered";
            continue;
        }
        // Success defaults to true here, so an answer that omits "success" fails instead of
        // passing as a refusal.
        EXPECT_EQ(response->value("success", true), false);
        EXPECT_EQ(response->value("command", ""), rows[i].command);
        EXPECT_EQ(response->value("message", ""), rows[i].message);
    }
}

// A request the adapter does not serve is still answered: with success false, its own
// command, and a message that names it, logged as before; the session goes on.
TEST_F(SessionFixture, UnservedRequestsAreRefusedByNameAndASecondInitializeFails)
{
    StartAdapter();
    // Before "initialize", an unknown command is still refused as unsupported, while a served one
    // such as "threads" is refused by the first-request rule.
    const std::vector<Refused> beforeInitialize = {
        {"threads", "{}", R"(The first request must be "initialize", not "threads".)"},
        {"exceptionInfo", R"({"threadId": 1})", R"(Unsupported command: "exceptionInfo".)"},
    };
    const std::vector<Refused> afterInitialize = {
        {"exceptionInfo", R"({"threadId": 1})", R"(Unsupported command: "exceptionInfo".)"},
        {"continueInReverse", R"({"threadId": 1})", R"(Unsupported command: "continueInReverse".)"},
        {"stepInReverse", R"({"threadId": 1})", R"(Unsupported command: "stepInReverse".)"},
        {"terminate", "{}", R"(Unsupported command: "terminate".)"},
        {"restart", "{}", R"(Unsupported command: "restart".)"},
        {"madeUpCommand", "null", R"(Unsupported command: "madeUpCommand".)"},
        {"preVariables", R"({"variablesReference": 1})", R"(Unsupported command: "preVariables".)"},
    };
    // This "initialize" must succeed even though refused requests came before it.
    ExpectRefusedBefore(client, beforeInitialize, [this] { EXPECT_TRUE(Initialize().value("success", false)); });
    Json second;
    // The second "initialize" is sent after the rows, so it is answered after them; its answer is
    // kept and checked once all the rows have been checked.
    ExpectRefusedBefore(client, afterInitialize, [this, &second] { second = Initialize(); });
    EXPECT_FALSE(second.value("success", true));
    EXPECT_EQ(second.value("message", ""), "Event listener is already running now.");
    // A served request still succeeds after all the refusals and the failed second "initialize",
    // so the session has gone on.
    auto threads = client.Call("threads");
    EXPECT_TRUE(threads && threads->value("success", false));
    std::string log = LogText();
    // The log must hold these lines word for word, as the adapter writes them.
    EXPECT_NE(log.find("Error: first command is not initialize request !"), std::string::npos);
    EXPECT_NE(log.find("command not supportted: terminate"), std::string::npos);
    // The adapter ends with exit code 0 after this session.
    EXPECT_EQ(client.WaitExit(), 0);
}

// A request of a served command whose arguments cannot be read is answered as well, under
// its command, with a message that says what is missing or malformed; the session goes on
// as if it had not come. Before "initialize" only "initialize" itself is read so.
TEST_F(SessionFixture, RequestsWhoseArgumentsCannotBeReadAreRefusedWithWhatIsWrong)
{
    StartAdapter();
    // Before "initialize", the arguments of other commands are not read: "variables" is refused by
    // the first-request rule even with valid arguments. The arguments of "initialize" itself are
    // read, first null and then a number where a string is required.
    const std::vector<Refused> beforeInitialize = {
        {"undo", "null", R"(The first request must be "initialize", not "undo".)"},
        {"variables", R"({"variablesReference": 1})", R"(The first request must be "initialize", not "variables".)"},
        {"initialize", "null", R"(Invalid arguments for "initialize": "adapterID" is missing.)"},
        {"initialize", R"({"adapterID": 7})",
            R"(Invalid arguments for "initialize": a value is of the wrong type )"
            R"((type must be string, but is number).)"},
    };
    // The valid "initialize" comes after the two malformed ones, so those did not start the
    // session.
    ExpectRefusedBefore(client, beforeInitialize, [this] { EXPECT_TRUE(Initialize().value("success", false)); });

    // Both null and an empty object count as missing arguments, and so does a member whose value
    // is null, such as "threadId": null.
    const std::vector<Refused> afterInitialize = {
        {"undo", "null", R"(Invalid arguments for "undo": "undoEnable" is missing.)"},
        {"undo", "{}", R"(Invalid arguments for "undo": "undoEnable" is missing.)"},
        {"undo", R"({"undoEnable": "yes"})",
            R"(Invalid arguments for "undo": a value is of the wrong type (type must be boolean, but is string).)"},
        {"reverseStepOver", "{}", R"(Invalid arguments for "reverseStepOver": "threadId" is missing.)"},
        {"reverseStepOver", R"({"threadId": null})",
            R"(Invalid arguments for "reverseStepOver": "threadId" is missing.)"},
        {"reverseContinue", "null", R"(Invalid arguments for "reverseContinue": "threadId" is missing.)"},
        {"reverseContinue", R"({"threadId": "1"})",
            R"(Invalid arguments for "reverseContinue": a value is of the wrong type )"
            R"((type must be number, but is string).)"},
        {"setBreakpoints", R"({"breakpoints": [{"line": 3}]})",
            R"(Invalid arguments for "setBreakpoints": "source" is missing.)"},
        {"setBreakpoints", R"({"source": {"path": "/tmp/a.c"}, "breakpoints": [{"column": 3}]})",
            R"(Invalid arguments for "setBreakpoints": an entry lacks a member it requires.)"},
        {"evaluate", R"({"context": "repl"})", R"(Invalid arguments for "evaluate": "expression" is missing.)"},
        {"variables", "{}", R"(Invalid arguments for "variables": "variablesReference" is missing.)"},
        {"setVariable", R"({"variablesReference": 1, "name": "x"})",
            R"(Invalid arguments for "setVariable": "value" is missing.)"},
        {"stackTrace", R"({"threadId": [1]})",
            R"(Invalid arguments for "stackTrace": a value is of the wrong type (type must be number, but is array).)"},
        {"next", R"({"threadId": 1, "granularity": "sideways"})",
            R"(Invalid arguments for "next": a value is not one of the names it takes.)"},
        {"setExecutionPoint", "null", R"(Invalid arguments for "setExecutionPoint": "arguments" is missing.)"},
        {"launch", "null", R"(Invalid arguments for "launch": "arguments" is missing.)"},
        // Served by a converter but not by the debugger: refused by name, whatever the arguments.
        {"continueInReverse", "{}", R"(Unsupported command: "continueInReverse".)"},
    };
    // "threads" must still succeed after every refusal, which shows the refused requests left the
    // session unchanged.
    ExpectRefusedBefore(client, afterInitialize, [this] { EXPECT_TRUE(Succeeds("threads")); });
    // A refused "undo" is also logged with this text.
    EXPECT_NE(LogText().find("not find arguments or undoEnable in json, json is:"), std::string::npos);
    EXPECT_EQ(client.WaitExit(), 0);
}

}  // namespace
}  // namespace Dap::Test

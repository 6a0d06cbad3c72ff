/*
 * Tests the shared ResponseManager singleton, which writes typed responses to JSON trees or text
 * and reads the client's runInTerminal answer from text. Init fills forty writers and the
 * runInTerminal converter. Clear drops the writers but leaves the converter. A WriterLogTail
 * opened just before a call captures only the log entries that call writes. A separate test covers
 * how WriteGuarded maps each JSON library exception to its log text. A parameterized table feeds
 * client answers through ToResponse, comparing the fields read or the exact log lines on refusal.
 */
#include <any>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/CommonUtilsJson.h"
#include "protocol/BreakpointResponses.h"
#include "protocol/ExecutionResponses.h"
#include "protocol/InspectionResponses.h"
#include "protocol/JsonWriteGuard.h"
#include "protocol/LifecycleResponses.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/ResponseManager.h"
#include "protocol/WriterLogTail.h"

namespace Dap {
namespace {

using Json = nlohmann::json;
using LogTail = Test::WriterLogTail;
using namespace Protocol;

// A bare Response with any command, whose class matches no specific writer. It drives the
// no-writer and class-mismatch paths.
struct PlainResponse : Response {
    explicit PlainResponse(std::string command) : Response(std::move(command)) {}
};

class ResponseManagerTest : public testing::Test {
protected:
    // Another test calls Clear on the shared instance, so each test refills it.
    void SetUp() override { manager.Init(); }

    ResponseManager& manager = ResponseManager::GetInstance();
};

// The empty command is expected to have a writer too, which makes forty in all. runInTerminal and
// restart are absent.
const std::vector<std::string> WRITTEN_COMMANDS = {"", "initialize", "configurationDone", "launch", "attach",
    "disconnect", "terminate", "breakpointLocations", "setBreakpoints", "setInstructionBreakpoints",
    "setFunctionBreakpoints", "dataBreakpointInfo", "setExceptionBreakpoints", "setDataBreakpoints", "continue",
    "next", "stepIn", "stepOut", "stackTrace", "threads", "scopes", "variables", "variablesExpand",
    "preVariables", "setVariable", "pause", "disassemble", "evaluate", "debugInConsole", "source", "readMemory",
    "writeMemory", "reverseStepOver", "undo", "reverseContinue", "setExecutionPoint", "recordPoints",
    "gotoRecordPoint", "continueInReverse", "stepInReverse"};

TEST_F(ResponseManagerTest, SecondInitKeepsFortyWritersAndTheOneConverter)
{
    manager.Init();
    EXPECT_TRUE(manager.IsInitialized());
    ASSERT_EQ(WRITTEN_COMMANDS.size(), 40u);
    for (const std::string& command : WRITTEN_COMMANDS) {
        EXPECT_TRUE(manager.GetResponseJsonFunc(command).has_value()) << command;
    }
    EXPECT_TRUE(manager.GetResponseFunc("runInTerminal").has_value());
    // Converters exist only for answers the client sends, so launch has a writer but no converter.
    EXPECT_FALSE(manager.GetResponseFunc("launch").has_value());
}

TEST_F(ResponseManagerTest, CommandsWithoutWriterAreNotWrittenAndLogged)
{
    // runInTerminal has a converter but no writer, so writing it fails like an unknown command.
    for (const std::string command : {"restart", "cancel", "runInTerminal", "modules", "bogus"}) {
        PlainResponse response(command);
        LogTail log;
        EXPECT_EQ(manager.ToJson(response), std::nullopt) << command;
        EXPECT_EQ(log.Entries(), std::vector<std::string>{"ToJson: not find target function, response is:" + command});
    }
}

TEST_F(ResponseManagerTest, ClearedManagerWritesNothingUntilInitAgain)
{
    manager.Clear();
    EXPECT_FALSE(manager.IsInitialized());
    // The converter map survives Clear, while the writers do not.
    EXPECT_TRUE(manager.GetResponseFunc("runInTerminal").has_value());
    NextResponse response;
    EXPECT_EQ(manager.ToJson(response), std::nullopt);

    manager.Init();
    EXPECT_TRUE(manager.ToJson(response).has_value());
}

TEST_F(ResponseManagerTest, HeaderHasExactlyItsKeysWithUnsignedSequenceNumbers)
{
    NextResponse response;
    response.seq = 7;
    response.request_seq = 3;
    response.success = true;
    std::optional<Json> json = manager.ToJson(response);
    ASSERT_TRUE(json.has_value());
    // Only the five header keys appear: no "message" and no "body" when neither is set.
    EXPECT_EQ(*json, Json::parse(R"({"command": "next", "request_seq": 3, "seq": 7, "success": true,
                                     "type": "response"})"));
    EXPECT_TRUE((*json)["seq"].is_number_unsigned());
    EXPECT_TRUE((*json)["request_seq"].is_number_unsigned());

    // Casting -1 to uint32_t gives 4294967295. Both numbers must print as unsigned digits, not as
    // negatives.
    response.request_seq = static_cast<uint32_t>(-1);
    response.seq = 4000000000u;
    json = manager.ToJson(response);
    EXPECT_EQ((*json)["request_seq"].dump(), "4294967295");
    EXPECT_EQ((*json)["seq"].dump(), "4000000000");
}

TEST_F(ResponseManagerTest, MessageIsWrittenOnlyWhenSetEvenWhenEmpty)
{
    NextResponse response;
    // message is optional: it is absent when unset, but present when set to an empty string.
    EXPECT_FALSE(manager.ToJson(response)->contains("message"));
    response.message = "";
    EXPECT_EQ((*manager.ToJson(response))["message"], "");
}

TEST_F(ResponseManagerTest, ExactWireTextSortsKeysIndentsByFourAndKeepsUtf8)
{
    SourceResponse response;
    response.seq = 3;
    response.request_seq = 2;
    response.success = true;
    response.content = "naïve ü\n";
    response.mimeType = "text/plain";

    EXPECT_EQ(CommonUtils::JsonDump(*manager.ToJson(response)), R"({
    "body": {
        "content": "naïve ü\n",
        "mimeType": "text/plain"
    },
    "command": "source",
    "request_seq": 2,
    "seq": 3,
    "success": true,
    "type": "response"
})");
}

TEST_F(ResponseManagerTest, WriterFailuresAreLoggedAndGiveEmpty)
{
    StackTraceResponse namelessHint;
    namelessHint.stackFrames.resize(1);
    // The enum values built from 42 are ones these writers fail on.
    namelessHint.stackFrames[0].presentationHint = static_cast<StackFramePresentationHint>(42);
    DataBreakpointInfoResponse namelessAccess;
    namelessAccess.accessTypes = {{static_cast<DataBreakpointAccessType>(42)}};
    SetBreakpointsResponse notJsonData;
    notJsonData.breakpoints.resize(1);
    notJsonData.breakpoints[0].source = Source{};
    // A std::any holding an int is not a JSON value, so writing adapterData fails.
    notJsonData.breakpoints[0].source->adapterData = std::any(1);

    for (const Response* response : std::vector<const Response*>{&namelessHint, &namelessAccess, &notJsonData}) {
        LogTail log;
        EXPECT_EQ(manager.ToJson(*response), std::nullopt) << response->command;
        // All three failures give the same generic entry.
        EXPECT_EQ(log.Entries(), std::vector<std::string>{"ToJson: to json failed, unknown json error."});
    }
}

TEST_F(ResponseManagerTest, ResponseOfAnotherClassThanItsCommandNamesIsRefused)
{
    // evaluate has a writer, but it requires its own response class, so a bare Response is refused
    // rather than misread.
    PlainResponse response("evaluate");
    LogTail log;
    EXPECT_EQ(manager.ToJson(response), std::nullopt);
    EXPECT_EQ(log.Entries(),
        std::vector<std::string>{"ToResponseJsonEntry: response class does not match its command, response is:evaluate"});
}

// Variables answers are written straight to text; every other answer is its tree's text.
TEST_F(ResponseManagerTest, TextOfEveryAnswerIsTheTextOfItsTree)
{
    VariablesResponse variables;
    variables.seq = 12;
    variables.request_seq = 11;
    variables.success = true;
    variables.variablesCount = 3;
    variables.variables.resize(3);
    variables.variables[0].name = "plain";
    variables.variables[0].type = "int";
    // Invalid UTF-8 bytes make both paths replace them and log a warning.
    variables.variables[1].name = "bad \xff name";
    variables.variables[1].value = "bad \xfe value";
    variables.variables[1].variablesReference = 1004;
    variables.variables[2].name = "nested";
    variables.variables[2].declaredSource.emplace().path = "/src/a.cpp";
    variables.variables[2].presentationHint.emplace().kind = VariableKind::DATA;
    SourceResponse source;
    source.content = "line\n";

    // The three commands share the variables writer. For each one, the directly written text must
    // equal the dump of the tree, and both paths must end with the same warning.
    for (const char* command : {"variables", "variablesExpand", "preVariables"}) {
        variables.command = command;
        LogTail treeLog;
        const std::string treeText = CommonUtils::JsonDump(*manager.ToJson(variables));
        const std::vector<std::string> treeEntries = treeLog.Entries();
        LogTail textLog;
        EXPECT_EQ(manager.ToText(variables), treeText) << command;
        const std::string warning = "invalid UTF-8 replaced in response, command is:" + std::string(command);
        EXPECT_TRUE(textLog.Entries().back().ends_with(warning)) << textLog.Entries().back();
        EXPECT_TRUE(treeEntries.back().ends_with(warning)) << treeEntries.back();
        EXPECT_NE(treeText.find("\"value\": \"??\""), std::string::npos);
    }
    // Other answers are the dump of their tree.
    EXPECT_EQ(manager.ToText(source), CommonUtils::JsonDump(*manager.ToJson(source)));
}

// A refusal answers any command, those whose answers are written straight to text too.
TEST_F(ResponseManagerTest, AnErrorResponseIsWrittenAsOneWhateverCommandItAnswers)
{
    // An ErrorResponse is written for any command, even those with direct text writers or no
    // writer at all, with success false and the message kept.
    for (const char* command : {"variables", "variablesExpand", "preVariables", "evaluate", "madeUpCommand"}) {
        ErrorResponse refusal(command);
        refusal.request_seq = 9;
        refusal.message = "refused";
        std::optional<std::string> text = manager.ToText(refusal);
        ASSERT_TRUE(text.has_value()) << command;
        const Json written = Json::parse(*text);
        EXPECT_EQ(written["command"], command);
        EXPECT_EQ(written["request_seq"], 9);
        EXPECT_EQ(written["success"], false);
        EXPECT_EQ(written["message"], "refused");
    }
}

TEST_F(ResponseManagerTest, TextIsRefusedWhereTheTreeIs)
{
    PlainResponse notVariables("variables");
    LogTail log;
    EXPECT_EQ(manager.ToText(notVariables), std::nullopt);
    PlainResponse unknown("bogus");
    EXPECT_EQ(manager.ToText(unknown), std::nullopt);
    // The direct-text path reports a class mismatch under its own name, while an unknown command
    // is still reported by ToJson.
    EXPECT_EQ(log.Entries(),
        (std::vector<std::string>{
            "ToVariablesResponseText: response class does not match its command, response is:variables",
            "ToJson: not find target function, response is:bogus"}));
}

TEST(WriteGuardedTest, EachJsonLibraryExceptionHasItsOwnLogText)
{
    struct Case {
        std::function<std::optional<Json>()> write;
        std::string expectedPrefix;
    };
    // type_error gets a fixed prefix, and parse_error gets the text passed to WriteGuarded. Any
    // other exception, here out_of_range from at(3) on an empty array, gets the generic entry.
    const std::vector<Case> cases = {
        {[]() -> std::optional<Json> { return Json(1).get<std::string>(); },
            "ToJson: Some fields' type is not match, json error: [json.exception.type_error.302]"},
        {[]() -> std::optional<Json> { return Json::parse("{"); },
            "ToJson: Parse response failed, json error: [json.exception.parse_error.101]"},
        {[]() -> std::optional<Json> { return Json::array().at(3); }, "ToJson: to json failed, unknown json error."},
    };
    for (const Case& c : cases) {
        LogTail log;
        EXPECT_EQ(WriteGuarded(c.write, "Parse response failed, json error: "), std::nullopt);
        std::vector<std::string> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        // An rfind at position 0 returning 0 means the entry starts with the expected prefix.
        EXPECT_EQ(entries[0].rfind(c.expectedPrefix, 0), 0u) << entries[0];
    }
}

// The client's answer to runInTerminal.
struct ClientRow {
    // The label also names the test case, so every label must be unique and a valid test name.
    std::string label;
    std::string text;
    bool accepted;
    std::optional<int64_t> processId;
    std::optional<int64_t> shellProcessId;
    std::vector<std::string> logs;  // "{json}" stands for the compact JSON of text
};

// A complete, valid runInTerminal answer header that Answer wraps with any extra keys.
const char* const HEADER = R"("type": "response", "seq": 5, "command": "runInTerminal", "request_seq": 4, "success": true)";

std::string Answer(const std::string& more)
{
    return std::string("{") + HEADER + more + "}";
}

// A valid answer whose body, inside the message object, nests arrays levels deep.
std::string AnswerNesting(size_t levels)
{
    // The message object counts as one level, so levels arrays reach levels + 1. For example, 511
    // gives 512, the limit.
    return Answer(R"(, "body": )" + std::string(levels, '[') + std::string(levels, ']'));
}

// One level deeper than a client message may nest.
std::string DeepAnswer()
{
    return AnswerNesting(512);
}

// The converter's failure line, logged after any header error.
const std::string TO_RIT_FAILED = "ToRunInTerminalResponse: to RunInTerminalResponse failed in json, json is:{json}";

std::vector<ClientRow> ClientRows()
{
    // Process ids are cut toward zero (12.9 to 12, -7.9 to -7), and doubles beyond 64 bits
    // saturate at the int64_t bounds. Unsigned values above the signed maximum saturate at the
    // maximum. A body that is not an object is accepted with no ids. Only a missing "success" logs
    // a base-info line before the converter's own line.
    return {
        {"NoBody", Answer(""), true, {}, {}, {}},
        {"ProcessIdOnly", Answer(R"(, "body": {"processId": 1234})"), true, 1234, {}, {}},
        {"FractionIsTruncated", Answer(R"(, "body": {"processId": 12.9, "shellProcessId": -3})"), true, 12, -3, {}},
        {"BeyondSixtyFourBitsSaturates", Answer(R"(, "body": {"processId": 1e300, "shellProcessId": -1e300})"),
            true, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), {}},
        {"UnsignedBeyondSixtyFourBitsSaturates",
            Answer(R"(, "body": {"processId": 9223372036854775808, "shellProcessId": 18446744073709551615})"), true,
            std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(), {}},
        {"NegativeFractionIsCutTowardZero", Answer(R"(, "body": {"processId": -7.9})"), true, -7, {}, {}},
        {"BodyNotAnObject", Answer(R"(, "body": 5)"), true, {}, {}, {}},
        {"NotJson", "{", false, {}, {}, {"ToResponse: wrong json String, responseJson is:{"}},
        {"TwoValues", "{} {}", false, {}, {}, {"ToResponse: wrong json String, responseJson is:{} {}"}},
        {"NumberTooLarge", Answer(R"(, "body": {"processId": 1e999})"), false, {}, {},
            {"ToResponse: wrong json String, responseJson is:" + Answer(R"(, "body": {"processId": 1e999})")}},
        {"TypeRequest", R"({"type": "request", "command": "runInTerminal"})", false, {}, {},
            {"ToResponse: this not response, responseJson is:{json}"}},
        {"NoType", R"({"command": "runInTerminal"})", false, {}, {},
            {"ToResponse: this not response, responseJson is:{json}"}},
        {"NotAnObject", "[1]", false, {}, {}, {"ToResponse: this not response, responseJson is:{json}"}},
        {"OtherCommand", R"({"type": "response", "command": "launch"})", false, {}, {},
            {"ToResponse: not find target function, command is:launch"}},
        {"NoCommand", R"({"type": "response"})", false, {}, {}, {"ToResponse: not find target function, command is:"}},
        {"NoSuccess", R"({"type": "response", "seq": 5, "command": "runInTerminal", "request_seq": 4})", false, {},
            {}, {"SetResponseBaseInfo: SetResponseBaseInfo error, json is {json}", TO_RIT_FAILED}},
        {"SeqNotANumber", R"({"type": "response", "seq": "5", "command": "runInTerminal", "request_seq": 4,
            "success": true})", false, {}, {}, {TO_RIT_FAILED}},
        {"SeqNull", R"({"type": "response", "seq": null, "command": "runInTerminal", "request_seq": 4,
            "success": true})", false, {}, {}, {TO_RIT_FAILED}},
        {"SuccessNotABoolean", R"({"type": "response", "seq": 5, "command": "runInTerminal", "request_seq": 4,
            "success": 1})", false, {}, {}, {TO_RIT_FAILED}},
        {"MessageNotAString", Answer(R"(, "message": 3)"), false, {}, {}, {TO_RIT_FAILED}},
        {"ProcessIdText", Answer(R"(, "body": {"processId": "12"})"), false, {}, {}, {TO_RIT_FAILED}},
        {"NestedToTheLimit", AnswerNesting(511), true, {}, {}, {}},
        {"NestedTooDeep", DeepAnswer(), false, {}, {},
            {"ToResponse: json nested deeper than 512 levels, " + std::to_string(DeepAnswer().size()) +
                " bytes, responseJson begins:" + DeepAnswer().substr(0, 256)}},
        {"ProcessIdBoolean", Answer(R"(, "body": {"shellProcessId": true})"), false, {}, {}, {TO_RIT_FAILED}},
    };
}

class ClientResponseTable : public testing::TestWithParam<ClientRow> {
protected:
    void SetUp() override { ResponseManager::GetInstance().Init(); }
};

TEST_P(ClientResponseTable, ConvertsOrRejectsWithItsLogLines)
{
    const ClientRow& row = GetParam();
    LogTail log;
    std::unique_ptr<Response> response = ResponseManager::GetInstance().ToResponse(row.text);

    std::vector<std::string> expectedLogs;
    for (std::string line : row.logs) {
        size_t at = line.find("{json}");
        if (at != std::string::npos) {
            // Six is the length of "{json}", and it is replaced by the compact dump of the row's
            // text.
            line.replace(at, 6, Json::parse(row.text).dump());
        }
        expectedLogs.push_back(line);
    }
    EXPECT_EQ(log.Entries(), expectedLogs);
    if (!row.accepted) {
        EXPECT_EQ(response, nullptr);
        return;
    }
    auto* answer = dynamic_cast<RunInTerminalResponse*>(response.get());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->type, MessageType::RESPONSE);
    EXPECT_EQ(answer->seq, 5u);
    EXPECT_EQ(answer->request_seq, 4u);
    EXPECT_TRUE(answer->success);
    EXPECT_EQ(answer->command, "runInTerminal");
    // No accepted row sets "message", so it must stay unset.
    EXPECT_EQ(answer->message, std::nullopt);
    EXPECT_EQ(answer->processId, row.processId);
    EXPECT_EQ(answer->shellProcessId, row.shellProcessId);
}

// The generator turns each row's label into its test name.
INSTANTIATE_TEST_SUITE_P(RunInTerminal, ClientResponseTable, testing::ValuesIn(ClientRows()),
    [](const testing::TestParamInfo<ClientRow>& info) { return info.param.label; });

// The sequence numbers of a client's answer are read as those of a request.
TEST_F(ResponseManagerTest, ClientHeaderNumbersSaturateOrAreCutTowardZero)
{
    // The numbers are read like a request's seq. 7.9 becomes 7; -2.5 becomes -2, which wraps to
    // 4294967294; 1e300 saturates at 4294967295; -1e300 saturates at 0; and 4294967297.5 becomes
    // 4294967297, which wraps to 1.
    const std::pair<std::string, uint32_t> rows[] = {{"7.9", 7}, {"1e300", 4294967295u}, {"-2.5", 4294967294u},
        {"-1e300", 0}, {"4294967297.5", 1}};
    for (const auto& [number, expected] : rows) {
        std::unique_ptr<Response> response = manager.ToResponse(R"({"type": "response", "seq": )" + number +
            R"(, "command": "runInTerminal", "request_seq": )" + number + R"(, "success": true})");
        ASSERT_NE(response, nullptr) << number;
        EXPECT_EQ(response->seq, expected) << number;
        EXPECT_EQ(response->request_seq, expected) << number;
    }
}

TEST_F(ResponseManagerTest, ClientHeaderReadsBooleanSeqAndMessage)
{
    // seq true reads as 1, request_seq 4294967297 wraps to 1, and an unsuccessful answer with a
    // message is still accepted.
    std::unique_ptr<Response> response = manager.ToResponse(std::string(
        R"({"type": "response", "seq": true, "command": "runInTerminal", "request_seq": 4294967297,
            "success": false, "message": "cancelled"})"));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->seq, 1u);
    EXPECT_EQ(response->request_seq, 1u);
    EXPECT_FALSE(response->success);
    EXPECT_EQ(response->message, "cancelled");
}

}  // namespace
}  // namespace Dap

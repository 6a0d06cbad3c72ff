/*
 * Golden tests for how ResponseManager turns each response class into protocol JSON. ResponseRows
 * builds a table of labelled factories, each paired with the expected body text. The parameterised
 * ResponseWriterGolden test builds each response, adds the common header fields, and compares the
 * result with ToJson. The ResponseValueChecks fixture feeds texts that are not valid UTF-8, then
 * checks both the JSON that comes back and the entries captured by WriterLogTail. Both fixtures
 * call Init on the object from ResponseManager::GetInstance in SetUp, before any ToJson call.
 */
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/CommonUtilsJson.h"
#include "protocol/BreakpointResponses.h"
#include "protocol/ExecutionResponses.h"
#include "protocol/InspectionResponses.h"
#include "protocol/LifecycleResponses.h"
#include "protocol/ResponseManager.h"
#include "protocol/WriterLogTail.h"
#include "protocol/WriterRowValues.h"

namespace Dap::Protocol {
namespace {

using Test::PathOnly;
using Json = nlohmann::json;
using LogTail = ::Dap::Test::WriterLogTail;

// A response of the base class itself, as the commands without a class of their own are sent.
struct PlainResponse : Response {
    // Hands the command straight to the Response base, so the row decides the command text; the
    // golden rows expect no body for these base-class responses.
    explicit PlainResponse(std::string command) : Response(std::move(command)) {}
};

// One golden case; label becomes the test-name suffix, so it must be unique within the table, and
// build makes a fresh response on every call.
struct ResponseRow {
    std::string label;
    std::function<std::unique_ptr<Response>()> build;
    const char* body;  // nullptr: the message has no "body"
};

// Returns a factory that default-constructs T and sets the fixed header (seq 11, request_seq 10,
// success true) that WritesHeaderAndBody expects. It then runs fill on the object.
// std::type_identity_t keeps fill out of template deduction, so T must be named explicitly and a
// row's lambda converts to std::function<void(T&)>. The default fill leaves every member at its
// default.
template <typename T>
std::function<std::unique_ptr<Response>()> BuildResponse(std::type_identity_t<std::function<void(T&)>> fill = [](T&) {})
{
    // fill is captured by value so the factory stays valid after BuildResponse returns; each call
    // yields a new object.
    return [fill] {
        auto response = std::make_unique<T>();
        response->seq = 11;
        response->request_seq = 10;
        response->success = true;
        // fill runs after the header is set, so a row may also overwrite header members such as
        // command.
        fill(*response);
        return response;
    };
}

// Same fixed header as BuildResponse, but the command comes from the argument, for commands
// answered with the base class.
std::function<std::unique_ptr<Response>()> Plain(const std::string& command)
{
    return [command] {
        auto response = std::make_unique<PlainResponse>(command);
        response->seq = 11;
        response->request_seq = 10;
        response->success = true;
        return response;
    };
}

// Where body is nullptr, the expected message has no "body" key at all. The rows pin down several
// cases. Unset optionals are left out, and zero or empty-string values that are set are still
// written. Most empty lists are written as [], but an empty recordPoints list is written as null.
std::vector<ResponseRow> ResponseRows()
{
    return {
        {"ErrorWithoutError", BuildResponse<ErrorResponse>(), nullptr},
        {"ErrorWithMessage",
            BuildResponse<ErrorResponse>([](ErrorResponse& r) {
                // error is optional; assigning Message{} first gives it a value so the member
                // writes through -> that follow have an object.
                r.error = Message{};
                r.error->id = 7;
                r.error->format = "no {x}";
                r.error->variables = {{"x", "y"}};
            }),
            R"({"error": {"id": 7, "format": "no {x}", "variables": {"x": "y"}}})"},
        {"InitializeWithoutCapabilities", BuildResponse<InitializeResponse>(), nullptr},
        {"InitializeBodyIsTheCapabilities",
            BuildResponse<InitializeResponse>([](InitializeResponse& r) {
                // The expected body is the capabilities object itself, not nested under a key. Its
                // list members still appear as [] even though this row never sets them.
                r.capabilities = Capabilities{};
                r.capabilities->supportsConfigurationDoneRequest = true;
            }),
            R"({"exceptionBreakpointFilters": [], "additionalModuleColumns": [], "supportedChecksumAlgorithms": [],
                "supportedTimeTravelRecordPointTypes": [], "supportsConfigurationDoneRequest": true})"},
        {"ConfigurationDone", BuildResponse<ConfigurationDoneResponse>(), nullptr},
        {"Launch", BuildResponse<LaunchResponse>(), nullptr},
        {"Attach", BuildResponse<AttachResponse>(), nullptr},
        {"Disconnect", BuildResponse<DisconnectResponse>(), nullptr},
        {"Terminate", Plain("terminate"), nullptr},
        {"ContinueInReverse", Plain("continueInReverse"), nullptr},
        {"StepInReverse", Plain("stepInReverse"), nullptr},
        {"HeaderOnlyCommandOnAnyClass", Plain("next"), nullptr},

        {"BreakpointLocationsEmpty", BuildResponse<BreakpointLocationsResponse>(), R"({"breakpoints": []})"},
        {"BreakpointLocations",
            BuildResponse<BreakpointLocationsResponse>([](BreakpointLocationsResponse& r) {
                // The first location leaves column, endLine and endColumn empty, so only "line": 3
                // is expected; the second sets all four.
                r.breakpoints = {{3, {}, {}, {}}, {4, 1, 5, 2}};
            }),
            R"({"breakpoints": [{"line": 3}, {"line": 4, "column": 1, "endLine": 5, "endColumn": 2}]})"},
        {"SetBreakpointsWithoutConditionAndNullSource",
            BuildResponse<SetBreakpointsResponse>([](SetBreakpointsResponse& r) {
                Breakpoint breakpoint;
                breakpoint.verified = true;
                breakpoint.id = 1;
                breakpoint.line = 10;
                // An empty Source{} is expected to be written as "source": null rather than
                // omitted.
                breakpoint.source = Source{};
                // condition is set, yet the expected JSON has no "condition" key; this row checks
                // exactly that.
                breakpoint.condition = "i > 3";
                r.breakpoints = {breakpoint};
            }),
            R"({"breakpoints": [{"verified": true, "id": 1, "line": 10, "source": null}]})"},
        {"SetBreakpointsEveryMember",
            BuildResponse<SetBreakpointsResponse>([](SetBreakpointsResponse& r) {
                // The positional values land in verified, id, message, source, line, column,
                // endLine, endColumn, instructionReference and offset, as the expected text shows;
                // the final member is left empty and does not appear.
                r.breakpoints = {{false, 2, "pending", PathOnly("/a.c"), 1, 2, 3, 4, "0x10", -8, {}}};
            }),
            R"({"breakpoints": [{"verified": false, "id": 2, "message": "pending", "source": {"path": "/a.c"},
                "line": 1, "column": 2, "endLine": 3, "endColumn": 4, "instructionReference": "0x10",
                "offset": -8}]})"},
        {"SetInstructionBreakpoints", BuildResponse<SetInstructionBreakpointsResponse>(), R"({"breakpoints": []})"},
        {"SetFunctionBreakpoints",
            BuildResponse<SetFunctionBreakpointsResponse>([](SetFunctionBreakpointsResponse& r) { r.breakpoints.resize(1); }),
            R"({"breakpoints": [{"verified": false}]})"},
        {"SetExceptionBreakpoints", BuildResponse<SetExceptionBreakpointsResponse>(), R"({"breakpoints": []})"},
        {"SetDataBreakpoints", BuildResponse<SetDataBreakpointsResponse>(), R"({"breakpoints": []})"},
        {"DataBreakpointInfoEmptyTextsStillWritten", BuildResponse<DataBreakpointInfoResponse>(),
            R"({"dataId": "", "description": ""})"},
        {"DataBreakpointInfoEveryMember",
            BuildResponse<DataBreakpointInfoResponse>([](DataBreakpointInfoResponse& r) {
                r.dataId = "0x1000/4";
                r.description = "i";
                // accessTypes is an optional list; the inner braces build the vector, and each
                // enum is written by its table text.
                r.accessTypes = {{DataBreakpointAccessType::READ, DataBreakpointAccessType::READ_WRITE}};
                r.canPersist = false;
            }),
            R"({"dataId": "0x1000/4", "description": "i", "accessTypes": ["read", "readWrite"],
                "canPersist": false})"},
        {"DataBreakpointInfoEmptyAccessTypes",
            BuildResponse<DataBreakpointInfoResponse>(
                [](DataBreakpointInfoResponse& r) { r.accessTypes = std::vector<DataBreakpointAccessType>{}; }),
            R"({"dataId": "", "description": "", "accessTypes": []})"},

        {"ContinueUnset", BuildResponse<ContinueResponse>(), nullptr},
        {"ContinueFalse", BuildResponse<ContinueResponse>([](ContinueResponse& r) { r.allThreadsContinued = false; }),
            R"({"allThreadsContinued": false})"},
        {"Next", BuildResponse<NextResponse>(), nullptr},
        {"StepIn", BuildResponse<StepInResponse>(), nullptr},
        {"StepOut", BuildResponse<StepOutResponse>(), nullptr},
        {"Pause", BuildResponse<PauseResponse>(), nullptr},
        {"ReverseStepOver", BuildResponse<ReverseStepOverResponse>(), nullptr},
        {"Undo", BuildResponse<UndoResponse>(), nullptr},
        {"ReverseContinue", BuildResponse<ReverseContinueResponse>(), nullptr},
        {"SetExecutionPoint", BuildResponse<SetExecutionPointResponse>(), nullptr},
        {"GotoRecordPoint", BuildResponse<GotoRecordPointResponse>(), nullptr},
        {"RecordPointsEmptyIsNull", BuildResponse<RecordPointsResponse>(), R"({"recordPoints": null})"},
        {"RecordPointsTwo",
            BuildResponse<RecordPointsResponse>([](RecordPointsResponse& r) {
                // Two points set here are written as an array, while the unset default in the row
                // above becomes null.
                r.recordPoints = {{1, "2024-01-01 10:00:00.000", "breakpoint"}, {2, "2024-01-01 10:00:01.000", "step"}};
            }),
            R"({"recordPoints": [{"id": 1, "dateTimeStamp": "2024-01-01 10:00:00.000", "type": "breakpoint"},
                {"id": 2, "dateTimeStamp": "2024-01-01 10:00:01.000", "type": "step"}]})"},

        {"StackTraceEmpty", BuildResponse<StackTraceResponse>(), R"({"stackFrames": []})"},
        {"StackTraceEveryMember",
            BuildResponse<StackTraceResponse>([](StackTraceResponse& r) {
                // The second frame leaves source and the later optionals empty, so only id, name,
                // line and column appear. Its line and column of 0 are still written.
                r.stackFrames = {{1000, "main", 12, 3, PathOnly("/m.c"), 13, 4, "0x400", 7,
                                     StackFramePresentationHint::LABEL},
                    {1001, "start", 0, 0, {}, {}, {}, {}, {}, {}}};
                r.totalFrames = 2;
            }),
            R"({"stackFrames": [{"id": 1000, "name": "main", "line": 12, "column": 3, "source": {"path": "/m.c"},
                    "endLine": 13, "endColumn": 4, "instructionPointerReference": "0x400", "moduleId": 7,
                    "presentationHint": "label"},
                {"id": 1001, "name": "start", "line": 0, "column": 0}], "totalFrames": 2})"},
        {"ThreadsEmpty", BuildResponse<ThreadsResponse>(), R"({"threads": []})"},
        {"Threads", BuildResponse<ThreadsResponse>([](ThreadsResponse& r) { r.threads = {{1, "main"}, {2, "worker"}}; }),
            R"({"threads": [{"id": 1, "name": "main"}, {"id": 2, "name": "worker"}]})"},
        {"Scopes",
            BuildResponse<ScopesResponse>([](ScopesResponse& r) {
                // Registers has no hint, so its scope object has no "presentationHint" key.
                r.scopes = {{"Locals", 1002, false, "locals"}, {"Registers", 1003, true, {}}};
            }),
            R"({"scopes": [{"name": "Locals", "variablesReference": 1002, "expensive": false,
                "presentationHint": "locals"}, {"name": "Registers", "variablesReference": 1003, "expensive": true}]})"},
        {"VariablesEveryMemberButTheHint",
            BuildResponse<VariablesResponse>([](VariablesResponse& r) {
                // A hint with kind DATA is set, but, as the row label says, the expected variable
                // has no "presentationHint".
                Variable v{"i", "3", 0, "int", VariablePresentationHint{VariableKind::DATA, {}, {}}, "i", 0, 0,
                    "0x7ff0", 4, PathOnly("/m.c"), true, "0x7ff0"};
                // The empty value "" and variablesReference 1004 are still written; every unset
                // optional of j is left out.
                r.variables = {v, {"j", "", 1004, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}};
                r.variablesCount = 2;
            }),
            R"({"variables": [{"name": "i", "value": "3", "variablesReference": 0, "type": "int",
                    "evaluateName": "i", "namedVariables": 0, "indexedVariables": 0, "memoryReference": "0x7ff0",
                    "declaredLine": 4, "declaredSource": {"path": "/m.c"}, "isVarCreated": true,
                    "memoryAddress": "0x7ff0"},
                {"name": "j", "value": "", "variablesReference": 1004}], "variablesCount": 2})"},
        {"VariablesEmpty", BuildResponse<VariablesResponse>(), R"({"variables": []})"},
        {"VariablesExpandCarriesItsOwnCommand",
            BuildResponse<VariablesResponse>([](VariablesResponse& r) { r.command = "variablesExpand"; }),
            R"({"variables": []})"},
        {"PreVariablesCarriesItsOwnCommand",
            BuildResponse<VariablesResponse>([](VariablesResponse& r) { r.command = "preVariables"; }),
            R"({"variables": []})"},
        {"SetVariableValueOnly", BuildResponse<SetVariableResponse>([](SetVariableResponse& r) { r.value = "4"; }),
            R"({"value": "4"})"},
        {"SetVariableEveryMember",
            BuildResponse<SetVariableResponse>([](SetVariableResponse& r) {
                r.value = "{...}";
                r.type = "S";
                r.variablesReference = 1005;
                r.namedVariables = 2;
                // indexedVariables of 0 is expected in the output, so zero counts as set.
                r.indexedVariables = 0;
            }),
            R"({"value": "{...}", "type": "S", "variablesReference": 1005, "namedVariables": 2,
                "indexedVariables": 0})"},
        {"Disassemble",
            BuildResponse<DisassembleResponse>([](DisassembleResponse& r) {
                // The second instruction sets only address and instruction, and only those two
                // keys are expected.
                r.instructions = {{"0x1000", "55", "push rbp", "main", PathOnly("/m.c"), 3, 1, 3, 9},
                    {"0x1001", {}, "ret", {}, {}, {}, {}, {}, {}}};
            }),
            R"({"instructions": [{"address": "0x1000", "instructionBytes": "55", "instruction": "push rbp",
                    "symbol": "main", "location": {"path": "/m.c"}, "line": 3, "column": 1, "endLine": 3,
                    "endColumn": 9},
                {"address": "0x1001", "instruction": "ret"}]})"},
        {"EvaluateMinimal", BuildResponse<EvaluateResponse>([](EvaluateResponse& r) { r.variablesReference = -1; }),
            R"({"result": "", "variablesReference": -1})"},
        {"EvaluateEveryMemberWithHint",
            BuildResponse<EvaluateResponse>([](EvaluateResponse& r) {
                r.result = "42";
                r.type = "int";
                // 42 is outside VariableAttribute's name table. The expected attributes array
                // writes it as null, while READ_ONLY keeps its text "readOnly".
                r.presentationHint = VariablePresentationHint{
                    {}, {{static_cast<VariableAttribute>(42), VariableAttribute::READ_ONLY}}, {}};
                r.variablesReference = 7;
                r.namedVariables = 1;
                r.indexedVariables = 2;
                r.memoryReference = "0x10";
                r.memoryAddress = "0x10";
            }),
            R"({"result": "42", "type": "int", "presentationHint": {"attributes": [null, "readOnly"]},
                "variablesReference": 7, "namedVariables": 1, "indexedVariables": 2, "memoryReference": "0x10",
                "memoryAddress": "0x10"})"},
        {"EvaluateEmptyHintIsNull",
            BuildResponse<EvaluateResponse>([](EvaluateResponse& r) { r.presentationHint = VariablePresentationHint{}; }),
            R"({"result": "", "presentationHint": null, "variablesReference": 0})"},
        {"DebugInConsole", BuildResponse<DebugInConsoleResponse>([](DebugInConsoleResponse& r) { r.output = "ok\n"; }),
            R"({"output": "ok\n"})"},
        {"Source",
            BuildResponse<SourceResponse>([](SourceResponse& r) {
                r.content = "int main;";
                r.mimeType = "text/x-lldb.disassembly";
            }),
            R"({"content": "int main;", "mimeType": "text/x-lldb.disassembly"})"},
        {"ReadMemoryAddressOnly", BuildResponse<ReadMemoryResponse>([](ReadMemoryResponse& r) { r.address = "0x20"; }),
            R"({"address": "0x20"})"},
        {"ReadMemoryEveryMember",
            BuildResponse<ReadMemoryResponse>([](ReadMemoryResponse& r) {
                r.address = "0x20";
                // unreadableBytes of 0 is still written, since only an unset optional is omitted.
                r.unreadableBytes = 0;
                r.data = "AAE=";
            }),
            R"({"address": "0x20", "unreadableBytes": 0, "data": "AAE="})"},
        {"WriteMemoryNothingSet", BuildResponse<WriteMemoryResponse>(), nullptr},
        {"WriteMemoryEveryMember",
            BuildResponse<WriteMemoryResponse>([](WriteMemoryResponse& r) {
                // An offset of 0 is written, unlike the unset default in WriteMemoryNothingSet.
                r.offset = 0;
                r.bytesWritten = 2;
            }),
            R"({"offset": 0, "bytesWritten": 2})"},
    };
}

class ResponseWriterGolden : public testing::TestWithParam<ResponseRow> {
protected:
    // Init runs before each case on the object returned by GetInstance, so every row starts from
    // the same manager state.
    void SetUp() override { ResponseManager::GetInstance().Init(); }
};

// The expected header copies command from the built response, so rows that change command are
// checked against their own text. The comparison is against std::optional<Json>, so a ToJson that
// returns nullopt fails the row.
TEST_P(ResponseWriterGolden, WritesHeaderAndBody)
{
    std::unique_ptr<Response> response = GetParam().build();
    Json expected = {{"type", "response"}, {"seq", 11}, {"request_seq", 10}, {"success", true},
        {"command", response->command}};
    if (GetParam().body != nullptr) {
        expected["body"] = Json::parse(GetParam().body);
    }
    EXPECT_EQ(ResponseManager::GetInstance().ToJson(*response), std::optional<Json>(expected));
}

// The generator turns each row's label into the test name, e.g.
// ResponseWriters/ResponseWriterGolden.Launch/… with label as the suffix.
INSTANTIATE_TEST_SUITE_P(ResponseWriters, ResponseWriterGolden, testing::ValuesIn(ResponseRows()),
    [](const testing::TestParamInfo<ResponseRow>& info) { return info.param.label; });

class ResponseValueChecks : public testing::Test {
protected:
    void SetUp() override { ResponseManager::GetInstance().Init(); }
};

// A result that is not valid UTF-8 is replaced by "", while type keeps "int". success turns false,
// message is set, and the last log entry names the EvaluateResponse template argument.
TEST_F(ResponseValueChecks, EvaluateResultThatCannotBeSerialisedBecomesAFailure)
{
    EvaluateResponse response;
    response.success = true;
    response.result = "\xff\xfe";
    response.type = "int";
    LogTail log;

    std::optional<Json> json = ResponseManager::GetInstance().ToJson(response);

    ASSERT_TRUE(json.has_value());
    EXPECT_EQ((*json)["body"]["result"], "");
    EXPECT_EQ((*json)["body"]["type"], "int");
    EXPECT_EQ((*json)["success"], false);
    EXPECT_EQ((*json)["message"], "error:can not get value");
    std::vector<std::string> entries = log.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), "ToResponseJson<Dap::Protocol::EvaluateResponse>: can not get value");
}

// Here only type is bad. It is repaired with U+FFFD (bytes EF BF BD) in place, success stays true
// and no message is added, unlike a bad result.
TEST_F(ResponseValueChecks, EvaluateWithValidResultKeepsItsSuccessAndOnlyTheBadTextIsReplaced)
{
    EvaluateResponse response;
    response.success = true;
    response.result = "ok";
    response.type = "in\xfft";

    std::optional<Json> json = ResponseManager::GetInstance().ToJson(response);

    ASSERT_TRUE(json.has_value());
    EXPECT_EQ((*json)["success"], true);
    EXPECT_FALSE(json->contains("message"));
    EXPECT_EQ((*json)["body"]["result"], "ok");
    EXPECT_EQ((*json)["body"]["type"], "in\xEF\xBF\xBDt");
    // Dumping must not throw or come back empty once the bad byte has been replaced.
    EXPECT_FALSE(CommonUtils::JsonDump(*json).empty());
}

TEST_F(ResponseValueChecks, VariableWithBadValueIsWrittenAsQuestionMarksAndTheOthersNormally)
{
    VariablesResponse response;
    response.variables = {{"good", "1", 0, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
        {"bad", "\xc3", 0, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
        {"after", "2", 0, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}};
    LogTail log;

    std::optional<Json> json = ResponseManager::GetInstance().ToJson(response);

    ASSERT_TRUE(json.has_value());
    const Json& variables = (*json)["body"]["variables"];
    EXPECT_EQ(variables[0]["value"], "1");
    EXPECT_EQ(variables[1]["value"], "??");
    EXPECT_EQ(variables[2]["value"], "2");
    std::vector<std::string> entries = log.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(),
        "ToResponseJson<Dap::Protocol::VariablesResponse>: can not get variables value,variable name is: bad");
}

// Other texts are repaired rather than failing the response. Each invalid byte becomes one U+FFFD,
// so the two bad bytes in output become two replacement sequences. The log must hold exactly these
// two lines: one per response, in call order, even though console has two bad fields.
TEST_F(ResponseValueChecks, OtherTextsThatAreNotUtf8AreReplacedInsteadOfLosingTheResponse)
{
    VariablesResponse variables;
    variables.variables = {{"n\xffme", "1", 0, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}};
    DebugInConsoleResponse console;
    console.output = "a\xff\xfe b";
    console.message = "bad \x80";
    LogTail log;

    std::optional<Json> variablesJson = ResponseManager::GetInstance().ToJson(variables);
    std::optional<Json> consoleJson = ResponseManager::GetInstance().ToJson(console);

    ASSERT_TRUE(variablesJson.has_value());
    ASSERT_TRUE(consoleJson.has_value());
    EXPECT_EQ((*variablesJson)["body"]["variables"][0]["name"], "n\xEF\xBF\xBDme");
    EXPECT_EQ((*consoleJson)["body"]["output"], "a\xEF\xBF\xBD\xEF\xBF\xBD b");
    EXPECT_EQ((*consoleJson)["message"], "bad \xEF\xBF\xBD");
    EXPECT_FALSE(CommonUtils::JsonDump(*consoleJson).empty());
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"ToJson: invalid UTF-8 replaced in response, command is:variables",
                                 "ToJson: invalid UTF-8 replaced in response, command is:debugInConsole"}));
}

}  // namespace
}  // namespace Dap::Protocol

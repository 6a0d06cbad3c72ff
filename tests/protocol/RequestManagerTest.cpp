/*
 * Tests the shared RequestManager singleton, which turns request text or parsed JSON into typed
 * Request objects and writes runInTerminal requests back to JSON. Every test uses the one
 * instance. Some tests call Clear, so the others reach it through Manager(), which runs Init again
 * first. Failures are checked by counting ERROR lines in the log file, which keeps growing across
 * cases. Rows therefore carry unique markers, or the test compares counts taken before and after
 * the call.
 */
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RequestTestSupport.h"
#include "protocol/LifecycleRequests.h"
#include "protocol/ProtocolConstants.h"

namespace Dap::Test {
namespace {

using Protocol::Request;
using Protocol::InvalidRequest;
using Protocol::UnknownRequest;

// Calling Init on each access is harmless, because the first test expects a second Init to change
// nothing. It also means a test that follows one calling Clear still finds the converters filled.
RequestManager& Manager()
{
    RequestManager::GetInstance().Init();
    return RequestManager::GetInstance();
}

// Wraps inner in depth arrays; for example, Nested(2) gives "[[1]]". The nesting tests use it to
// land exactly on, or one past, the 512-level limit.
std::string Nested(std::size_t depth, const std::string& inner = "1")
{
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(RequestManagerTest, InitFillsTheMapsOnceAndLaterCallsChangeNothing)
{
    RequestManager& manager = RequestManager::GetInstance();
    // The singleton may already have been filled by an earlier test, so it is emptied first to
    // make the IsInitialized and lookup checks start from nothing.
    manager.Clear();
    EXPECT_FALSE(manager.IsInitialized());
    EXPECT_FALSE(manager.GetRequestFunc("next").has_value());
    manager.Init();
    // The second Init is expected to leave the maps as the first one filled them.
    manager.Init();
    EXPECT_TRUE(manager.IsInitialized());
    for (const char* command : {"initialize", "launch", "attach", "next", "preVariables", "stepInReverse"}) {
        EXPECT_TRUE(manager.GetRequestFunc(command).has_value()) << command;
    }
    // runInTerminal is found through the writer lookup, not among the converters, since the
    // adapter sends this request rather than receiving it.
    EXPECT_TRUE(manager.GetRequestJsonFunc("runInTerminal").has_value());
}

TEST(RequestManagerTest, FortyCommandsHaveConvertersAndFourteenDoNot)
{
    RequestManager& manager = Manager();
    const std::vector<std::string> served = {"initialize", "launch", "attach", "configurationDone", "restart",
        "disconnect", "terminate", "setBreakpoints", "breakpointLocations", "setFunctionBreakpoints",
        "dataBreakpointInfo", "setDataBreakpoints", "setExceptionBreakpoints", "setInstructionBreakpoints", "continue",
        "pause", "next", "stepIn", "stepOut", "stackTrace", "threads", "scopes", "variables", "variablesExpand",
        "preVariables", "setVariable", "disassemble", "evaluate", "debugInConsole", "source", "readMemory",
        "writeMemory", "reverseStepOver", "undo", "reverseContinue", "setExecutionPoint", "recordPoints",
        "gotoRecordPoint", "continueInReverse", "stepInReverse"};
    // Guards the count named in the test, so an edited list cannot silently change what is
    // covered.
    ASSERT_EQ(served.size(), 40u);
    for (const std::string& command : served) {
        EXPECT_TRUE(manager.GetRequestFunc(command).has_value()) << command;
    }
    const std::vector<std::string> notServed = {"cancel", "breakpoints", "stepBack", "restartFrame", "goto",
        "terminateThreads", "modules", "loadedSources", "setExpression", "stepInTargets", "gotoTargets",
        "completions", "exceptionInfo", "runInTerminal"};
    // Still requests, of their command and seq only, so that they can be refused by name.
    for (const std::string& command : notServed) {
        EXPECT_FALSE(manager.GetRequestFunc(command).has_value()) << command;
        // The marker makes each logged message distinct, and seq 41 checks that the header
        // survives even though no converter exists.
        json message = Message(command, json::object(), "not-served-" + command);
        message["seq"] = 41;
        std::unique_ptr<Request> request = manager.FromJson(message.dump());
        ASSERT_NE(request, nullptr) << command;
        EXPECT_NE(dynamic_cast<UnknownRequest*>(request.get()), nullptr) << command;
        EXPECT_EQ(request->command, command);
        EXPECT_EQ(request->seq, 41u);
        // The check is at least one rather than exactly one, because the count reads a log that
        // earlier runs with the same text may already have written to.
        EXPECT_GE(CountLogged("FromJson", "not find target function, command is:" + command), 1u) << command;
    }
}

TEST(RequestManagerTest, ClearEmptiesTheConvertersAndKeepsTheWriter)
{
    RequestManager& manager = Manager();
    manager.Clear();
    EXPECT_FALSE(manager.IsInitialized());
    // With the converters gone, a well-formed "next" still yields an UnknownRequest rather than
    // nullptr, so it can be refused by name.
    std::unique_ptr<Request> unread = manager.FromJson(Message("next", {{"threadId", 1}}).dump());
    EXPECT_NE(dynamic_cast<UnknownRequest*>(unread.get()), nullptr);
    // The writer map is not touched by Clear.
    EXPECT_TRUE(manager.GetRequestJsonFunc("runInTerminal").has_value());
    manager.Init();
    std::unique_ptr<Request> read = manager.FromJson(Message("next", {{"threadId", 1}}).dump());
    EXPECT_NE(read, nullptr);
    // After Init the same message converts to a typed request instead of an UnknownRequest.
    EXPECT_EQ(dynamic_cast<UnknownRequest*>(read.get()), nullptr);
}

// A request of a served command whose arguments cannot be read keeps its command and seq,
// to be refused with what is wrong: the first required key missing ("arguments" where no
// key inside them is required), a value of the wrong type, an unknown name, or an entry
// without a member it requires.
TEST(RequestManagerTest, ARequestWhoseArgumentsCannotBeReadIsKeptToBeRefusedWithWhatIsWrong)
{
    // Message("undo", 5) gives arguments that are not an object and is refused like absent
    // arguments, with the first required key named. setExecutionPoint requires no inner key, so
    // its refusal names "arguments" itself.
    const std::vector<std::pair<json, std::string>> rows = {
        {Message("undo"), R"(Invalid arguments for "undo": "undoEnable" is missing.)"},
        {Message("undo", 5), R"(Invalid arguments for "undo": "undoEnable" is missing.)"},
        {Message("undo", {{"undoEnable", 1}}),
            R"(Invalid arguments for "undo": a value is of the wrong type (type must be boolean, but is number).)"},
        {Message("reverseStepOver", json::object()),
            R"(Invalid arguments for "reverseStepOver": "threadId" is missing.)"},
        {Message("reverseContinue", {{"threadId", "1"}}),
            R"(Invalid arguments for "reverseContinue": a value is of the wrong type )"
            R"((type must be number, but is string).)"},
        {Message("readMemory", {{"count", 1}}), R"(Invalid arguments for "readMemory": "memoryReference" is missing.)"},
        {Message("readMemory", {{"memoryReference", "0x1"}}),
            R"(Invalid arguments for "readMemory": "count" is missing.)"},
        {Message("setExecutionPoint"), R"(Invalid arguments for "setExecutionPoint": "arguments" is missing.)"},
        {Message("setExceptionBreakpoints", {{"filters", "throw"}}),
            R"(Invalid arguments for "setExceptionBreakpoints": a value is of the wrong type )"
            R"((cannot use at() with string).)"},
        {Message("next", {{"threadId", 1}, {"granularity", "Line"}}),
            R"(Invalid arguments for "next": a value is not one of the names it takes.)"},
        {Message("setFunctionBreakpoints", {{"breakpoints", {{{"condition", "c"}}}}}),
            R"(Invalid arguments for "setFunctionBreakpoints": an entry lacks a member it requires.)"},
    };
    // Each row is copied so that "seq" can be set without touching the table.
    for (auto [message, refusal] : rows) {
        SCOPED_TRACE(message.dump());
        message["seq"] = 17;
        std::unique_ptr<Request> request = Convert(message);
        const auto* invalid = dynamic_cast<const InvalidRequest*>(request.get());
        ASSERT_NE(invalid, nullptr);
        // This compares the stored command string against the JSON value taken from the message.
        EXPECT_EQ(invalid->command, message["command"]);
        EXPECT_EQ(invalid->seq, 17u);
        EXPECT_EQ(invalid->refusal, refusal);
    }
    // What a reader let out is logged under the converter, with the message.
    const json message = Message("undo", {{"undoEnable", "conversion-failed-marker"}});
    // The logged text is the library's exception message followed by the compact message. The
    // string value acts as the marker, so exactly one matching line is expected.
    const std::string text = "conversion failed, what: [json.exception.type_error.302] type must be boolean, but is "
                             "string, json is:";
    EXPECT_NE(dynamic_cast<InvalidRequest*>(Convert(message).get()), nullptr);
    EXPECT_EQ(CountLogged("ToUndoRequest", text, message), 1u);
}

struct RefusedText {
    std::string label;
    std::string text;
    std::string logged;  // the line's text after the message
};

TEST(RequestManagerTest, TextThatIsNoRequestIsLoggedAndGivesNothing)
{
    // Text that does not parse is logged raw. Parsed values that are not requests are logged as
    // JSON. A request whose command is missing or is not a string is logged with an empty command.
    // The "number too large" row shows that 1e400 fails at parsing rather than later.
    const std::vector<RefusedText> rows = {
        {"not json", "{not json marker-1", "wrong json String, requestStr is:{not json marker-1"},
        {"two values", R"({"m":"marker-2"} {})", R"(wrong json String, requestStr is:{"m":"marker-2"} {})"},
        {"comment", R"({"m":"marker-3"} // c)", R"(wrong json String, requestStr is:{"m":"marker-3"} // c)"},
        {"number too large", R"({"m":"marker-4","seq":1e400})",
            R"(wrong json String, requestStr is:{"m":"marker-4","seq":1e400})"},
        {"empty object", "{}", "this not request, requestJson is:{}"},
        {"response", R"({"m":"marker-5","type":"response"})",
            R"(this not request, requestJson is:{"m":"marker-5","type":"response"})"},
        {"type 0", R"({"m":"marker-6","type":0})", R"(this not request, requestJson is:{"m":"marker-6","type":0})"},
        {"array", R"(["marker-7"])", R"(this not request, requestJson is:["marker-7"])"},
        {"no command", R"({"m":"marker-8","seq":1,"type":"request"})", "not find target function, command is:"},
        {"command 5", R"({"m":"marker-9","seq":1,"type":"request","command":5})",
            "not find target function, command is:"},
    };
    RequestManager& manager = Manager();
    for (const auto& row : rows) {
        // Texts such as "{}" and the empty-command line carry no marker and may already be in the
        // log, so only the increase is checked.
        const std::size_t before = CountLogged("FromJson", row.logged);
        // Unlike an unknown string command, which gives an UnknownRequest, these all give nothing
        // at all.
        EXPECT_EQ(manager.FromJson(row.text), nullptr) << row.label;
        EXPECT_EQ(CountLogged("FromJson", row.logged), before + 1) << row.label;
    }
}

TEST(RequestManagerTest, HeaderKeysAreCheckedByTheConverter)
{
    RequestManager& manager = Manager();
    // The null value puts "seq": null into the message. The string value is never stored as seq,
    // so that case has no "seq" key; its dump only serves as the marker.
    for (const json& seq : {json(), json("absent")}) {
        json message = {{"type", "request"}, {"command", "pause"}, {"arguments", {{"threadId", 1}}},
            {"marker", "header-" + seq.dump()}};
        if (!seq.is_string()) {
            message["seq"] = seq;
        }
        // A header the converter cannot read leaves nothing to answer, so FromJson gives nullptr
        // rather than an InvalidRequest.
        EXPECT_EQ(manager.FromJson(message.dump()), nullptr);
        EXPECT_EQ(CountLogged("ToPauseRequest", "SetRequestBaseInfo error in ToPauseRequest, json is:", message), 1u);
    }
}

TEST(RequestManagerTest, SeqIsReadAsAnUnsigned32BitNumber)
{
    // seq becomes a uint32_t. Booleans give 1 or 0, and fractions are cut toward zero (7.9 to 7,
    // -2.5 to -2, which wraps to 4294967294). Integers wrap modulo 2^32 (-1 to 4294967295,
    // 4294967297 to 1). The value 1e300 saturates at 4294967295, and so does the largest 64-bit
    // unsigned value.
    const std::vector<std::pair<json, uint32_t>> rows = {{7, 7}, {true, 1}, {false, 0}, {7.9, 7}, {-1, 4294967295u},
        {4294967297LL, 1}, {-2.5, 4294967294u}, {1e300, 4294967295u}, {18446744073709551615ULL, 4294967295u}};
    for (const auto& [seq, expected] : rows) {
        json message = Message("pause", {{"threadId", 1}});
        message["seq"] = seq;
        auto request = Convert(message);
        ASSERT_NE(request, nullptr) << seq;
        EXPECT_EQ(request->seq, expected) << seq;
        EXPECT_EQ(request->type, Protocol::MessageType::REQUEST);
        EXPECT_EQ(request->command, "pause");
    }
    json message = Message("pause", {{"threadId", 1}});
    message["seq"] = "1";
    // A string seq is not caught and logged; the library's type_error reaches the caller.
    EXPECT_THROW(Convert(message), nlohmann::json::type_error);
}

TEST(RequestManagerTest, HelpersFollowTheirRules)
{
    // IsJsonKeyValid holds only for an object that has the key with a non-null value.
    EXPECT_TRUE(RequestManager::IsJsonKeyValid({{"a", 0}}, "a"));
    EXPECT_FALSE(RequestManager::IsJsonKeyValid({{"a", nullptr}}, "a"));
    EXPECT_FALSE(RequestManager::IsJsonKeyValid({{"a", 0}}, "b"));
    EXPECT_FALSE(RequestManager::IsJsonKeyValid(json::array({"a"}), "a"));
    EXPECT_FALSE(RequestManager::IsJsonKeyValid("a", "a"));
    // The type must be exactly "request", since the comparison is case-sensitive, and a non-object
    // is never a request.
    EXPECT_TRUE(RequestManager::IsRequestJson({{"type", "request"}}));
    EXPECT_FALSE(RequestManager::IsRequestJson({{"type", "Request"}}));
    EXPECT_FALSE(RequestManager::IsRequestJson("request"));
    EXPECT_EQ(RequestManager::GetCommand({{"command", "next"}}), "next");
    // GetCommand gives an empty string when the command is not a string or the value is not an
    // object.
    EXPECT_EQ(RequestManager::GetCommand({{"command", 5}}), "");
    EXPECT_EQ(RequestManager::GetCommand(json::array()), "");
}

TEST(RequestManagerTest, ABodyNestedDeeperThan512LevelsIsRefusedBeforeItIsWalked)
{
    RequestManager& manager = Manager();
    // The message object is level 1, "arguments" level 2, so 510 arrays reach level 512.
    const std::string within = R"({"seq":1,"type":"request","command":"pause","arguments":{"threadId":1,"x":)" +
        Nested(510) + "}}";
    // The limit is the same for text and for an already parsed tree.
    EXPECT_NE(manager.FromJson(within), nullptr);
    EXPECT_NE(manager.FromJson(json::parse(within)), nullptr);

    const std::string deeper = R"({"seq":1,"type":"request","command":"pause","arguments":{"threadId":1,"x":)" +
        Nested(511) + "}}";
    // The logged line gives the full size in bytes but quotes only the first 256 bytes of the
    // text.
    const std::string logged = "json nested deeper than 512 levels, " + std::to_string(deeper.size()) +
        " bytes, requestStr begins:" + deeper.substr(0, 256);
    EXPECT_EQ(manager.FromJson(deeper), nullptr);
    EXPECT_EQ(CountLogged("FromJson", logged), 1u);
    EXPECT_EQ(manager.FromJson(json::parse(deeper)), nullptr);

    // Brackets inside strings do not count; a very deep body is refused without being parsed.
    EXPECT_NE(manager.FromJson(R"({"seq":1,"type":"request","command":"pause","arguments":{"threadId":1,"x":")" +
                  std::string(4000, '[') + R"(\"["}})"),
        nullptr);
    // Nested(1000000) is one million levels with no header, and it is expected to give nothing.
    EXPECT_EQ(manager.FromJson(Nested(1000000)), nullptr);
}

TEST(RequestManagerTest, RunInTerminalIsWrittenWithItsHeaderAndArguments)
{
    Protocol::RunInTerminalRequest request;
    // This seq is above the signed 32-bit range, so it shows that the value is written as
    // unsigned, as checked at the end of the test.
    request.seq = 4000000000u;
    request.arguments.cwd = "/work";
    request.arguments.args = {"/bin/prog", "a b"};
    request.arguments.kind = Protocol::RunInTerminalKind::EXTERNAL;
    request.arguments.title = "prog";
    // The env pairs repeat "A", and the written object keeps the last value, "3".
    request.arguments.env = {{{"A", "1"}, {"B", "2"}, {"A", "3"}}};
    auto written = Manager().ToJson(request);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, json::parse(R"({"type":"request","seq":4000000000,"command":"runInTerminal",
        "arguments":{"cwd":"/work","args":["/bin/prog","a b"],"kind":"external","title":"prog",
        "env":{"A":"3","B":"2"}}})"));
    EXPECT_TRUE(written->at("seq").is_number_unsigned());
}

TEST(RequestManagerTest, RunInTerminalWritesOnlyWhatIsSet)
{
    Protocol::RunInTerminalRequest request;
    auto written = Manager().ToJson(request);
    ASSERT_TRUE(written.has_value());
    // Only cwd and args are written when nothing is set, even when empty; kind, title and env are
    // left out.
    EXPECT_EQ(written->at("arguments"), json::parse(R"({"cwd":"","args":[]})"));

    // An env that is set but empty is written as {}, unlike an unset one.
    request.arguments.env.emplace();
    request.arguments.kind = Protocol::RunInTerminalKind::INTEGRATED;
    written = Manager().ToJson(request);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->at("arguments"), json::parse(R"({"cwd":"","args":[],"env":{},"kind":"integrated"})"));
}

TEST(RequestManagerTest, ToJsonOfARequestWithoutWriterLogsTwiceAndGivesNothing)
{
    Protocol::NextRequest request;
    // A command with no writer is logged twice: once by the lookup and once by ToJson.
    request.command = "next-without-writer";
    EXPECT_FALSE(Manager().ToJson(request).has_value());
    EXPECT_EQ(CountLogged("GetRequestJsonFunc", "not find target function, command is:next-without-writer"), 1u);
    EXPECT_EQ(CountLogged("ToJson", "not find target function, request is:next-without-writer"), 1u);

    request.command = "runInTerminal";  // the right command on the wrong class is refused, not misread
    EXPECT_FALSE(Manager().ToJson(request).has_value());
}

TEST(RequestManagerTest, InitAndConversionsRunConcurrentlyFromEightThreads)
{
    // Emptying first makes all eight threads race through Init on an empty manager while others
    // are already converting.
    RequestManager::GetInstance().Clear();
    std::atomic<int> converted{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &converted, &wrong] {
            RequestManager& manager = RequestManager::GetInstance();
            manager.Init();
            for (int i = 0; i < 500; ++i) {
                // Every thread and iteration gets its own threadId, so a request mixed up between
                // threads would be counted as wrong.
                json message = Message("next", {{"threadId", t * 1000 + i}, {"granularity", "line"}});
                message["seq"] = i;
                auto request = manager.FromJson(message.dump());
                auto* next = dynamic_cast<Protocol::NextRequest*>(request.get());
                // A request counts as converted only if it has the right class, its own threadId
                // and its own seq.
                if (next != nullptr && next->arguments.threadId == t * 1000 + i && next->seq == uint32_t(i)) {
                    ++converted;
                } else {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // 8 threads times 500 messages means all 4000 must convert.
    EXPECT_EQ(converted.load(), 8 * 500);
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace Dap::Test

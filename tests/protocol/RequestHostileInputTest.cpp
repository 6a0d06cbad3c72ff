// Hostile input: every key that a converter reads, given every kind of JSON value,
// gives a request, one to refuse for its arguments, an empty result, or the type error
// of a "seq" that is not a number, which the caller of FromJson catches. Nothing may
// end the process; the sanitizer build runs the same sweep.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RequestTestSupport.h"
#include "protocol/LifecycleRequests.h"

namespace Dap::Test {
namespace {

// One command, a body in which every key it reads is present (so that nested keys
// can be reached), and the JSON pointers of those keys.
struct Target {
    std::string command;
    // Body in which every read key is present. It must convert to a plain request on its own, as
    // EveryBaseBodyConverts checks, so that any other outcome in the sweep comes from the one
    // replaced value.
    json arguments;
    // Array elements are reached through index 0, so each such pointer needs a non-empty array at
    // that place in the arguments.
    std::vector<std::string> keys;  // pointers below "arguments"
};

// Source object shared by setBreakpoints, breakpointLocations and source. Its sources and
// checksums arrays each hold one object, so SourceKeys can point inside them.
const json SOURCE = {{"name", "a.c"}, {"path", "/a.c"}, {"sourceReference", 1}, {"presentationHint", "normal"},
    {"origin", "o"}, {"sources", {{{"path", "/b.c"}}}}, {"adapterData", 1},
    {"checksums", {{{"algorithm", "MD5"}, {"checksum", "c"}}}}};

// Returns the pointer at itself, followed by its 13 sub-keys within SOURCE. For example,
// SourceKeys("/source") yields "/source", "/source/name", ... "/source/checksums/0/checksum", 14
// pointers in all.
std::vector<std::string> SourceKeys(const std::string& at)
{
    std::vector<std::string> keys = {at};
    for (const char* key : {"/name", "/path", "/sourceReference", "/presentationHint", "/origin", "/sources",
             "/sources/0", "/sources/0/path", "/adapterData", "/checksums", "/checksums/0", "/checksums/0/algorithm",
             "/checksums/0/checksum"}) {
        keys.push_back(at + key);
    }
    return keys;
}

// Takes keys by value, so the caller's list stays as it was, then appends more and returns the
// copy. Launch and attach each join their own keys to the shared transportKeys this way.
std::vector<std::string> Join(std::vector<std::string> keys, const std::vector<std::string>& more)
{
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

// The table is built once, on the first call, into a function-local static and returned by
// reference after that. The JSON locals above it are rebuilt on every call, but only the first
// call's copies end up in the table.
const std::vector<Target>& Targets()
{
    const json transport = {{"host", "h"}, {"transportType", "ssh"}, {"user", "u"}, {"transportToolPath", "t"},
        {"password", "p"}, {"keyFile", "k"}, {"pipeCwd", "c"}};
    // These are keys common to launch and attach, not only those under pipeTransport.
    // "/sourceFileMap/a" reaches the single entry of the {"a": "b"} map that both bodies carry.
    const std::vector<std::string> transportKeys = {"/pipeTransport", "/pipeTransport/host",
        "/pipeTransport/transportType", "/pipeTransport/user", "/pipeTransport/transportToolPath",
        "/pipeTransport/password", "/pipeTransport/keyFile", "/pipeTransport/pipeCwd", "/setupCommands",
        "/setupCommands/0", "/setupCommands/0/ignoreFailures", "/setupCommands/0/description",
        "/setupCommands/0/text", "/sourceFileMap", "/sourceFileMap/a", "/scriptCommands", "/scriptCommands/0",
        "/__restart", "/__configurationTarget", "/__sessionId", "/name", "/type", "/request", "/program", "/MIMode",
        "/miDebuggerPath", "/cwd", "/remotePlatform", "/remoteAddress", "/remote", "/showVisualSTL"};
    // A one-element array, so "/setupCommands/0" and its three members exist in both launch and
    // attach.
    const json setup = {{{"ignoreFailures", true}, {"description", "d"}, {"text", "t"}}};
    // One body and one key list serve all nine run-control and stepping commands below.
    const json thread = {{"threadId", 1}, {"granularity", "line"}, {"targetId", 2}};
    const std::vector<std::string> threadKeys = {"/threadId", "/granularity", "/targetId"};
    // Shared unchanged by variables, variablesExpand and preVariables, whose converters are
    // expected to read the same keys.
    const json variables = {{"variablesReference", 1}, {"filter", "named"}, {"start", 0}, {"count", 1},
        {"format", {{"hex", true}}}};
    const std::vector<std::string> variablesKeys = {"/variablesReference", "/filter", "/start", "/count", "/format",
        "/format/hex"};
    // Commands with an empty body and no keys (configurationDone, restart, threads) are swept only
    // at the four message-level pointers that the sweep always adds.
    static const std::vector<Target> targets = {
        {"initialize",
            {{"adapterID", "x"}, {"clientID", "c"}, {"clientName", "n"}, {"locale", "l"}, {"linesStartAt1", true},
                {"columnsStartAt1", true}, {"pathFormat", "path"}, {"supportsVariableType", true},
                {"supportsVariablePaging", true}, {"supportsRunInTerminalRequest", true},
                {"supportsMemoryReferences", true}, {"supportsProgressReporting", true},
                {"supportsInvalidatedEvent", true}},
            {"/adapterID", "/clientID", "/clientName", "/locale", "/linesStartAt1", "/columnsStartAt1", "/pathFormat",
                "/supportsVariableType", "/supportsVariablePaging", "/supportsRunInTerminalRequest",
                "/supportsMemoryReferences", "/supportsProgressReporting", "/supportsInvalidatedEvent"}},
        {"launch",
            {{"noDebug", false}, {"__restart", 1}, {"name", "n"}, {"type", "t"}, {"request", "launch"}, {"program", "p"},
                {"stopAtEntry", true}, {"cwd", "/"}, {"externalConsole", false}, {"MIMode", "m"},
                {"miDebuggerPath", "d"}, {"__configurationTarget", 1}, {"__sessionId", "s"}, {"launcherPath", "l"},
                {"remotePlatform", "r"}, {"remoteAddress", "a"}, {"remoteFilePath", "f"}, {"remote", true},
                {"showVisualSTL", true}, {"args", {"a"}}, {"environment", {"E=1"}}, {"setupCommands", setup},
                {"scriptCommands", {"s"}}, {"pipeTransport", transport}, {"sourceFileMap", {{"a", "b"}}}},
            Join(transportKeys, {"/noDebug", "/stopAtEntry", "/externalConsole", "/launcherPath", "/remoteFilePath",
                                    "/args", "/args/0", "/environment", "/environment/0"})},
        {"attach",
            {{"__restart", 1}, {"name", "n"}, {"type", "t"}, {"request", "attach"}, {"program", "p"},
                {"processId", 12}, {"MIMode", "m"}, {"miDebuggerPath", "d"}, {"setupCommands", setup},
                {"scriptCommands", {"s"}}, {"__configurationTarget", 1}, {"__sessionId", "s"}, {"cwd", "/"},
                {"remotePlatform", "r"}, {"remoteAddress", "a"}, {"remote", true}, {"isContainer", false},
                {"attachStep", "allSteps"}, {"showStaticGlobalVars", true}, {"showVisualSTL", true},
                {"startupCommands", {"1"}}, {"afterConnectCommands", {"2"}}, {"postAttachCommands", {"3"}},
                {"pipeTransport", transport}, {"sourceFileMap", {{"a", "b"}}}},
            Join(transportKeys, {"/processId", "/isContainer", "/attachStep", "/showStaticGlobalVars",
                                    "/startupCommands", "/startupCommands/0", "/afterConnectCommands",
                                    "/postAttachCommands"})},
        {"configurationDone", json::object(), {}},
        {"restart", json::object(), {}},
        {"disconnect", {{"restart", false}, {"terminateDebuggee", true}}, {"/restart", "/terminateDebuggee"}},
        {"terminate", {{"restart", false}}, {"/restart"}},
        {"setBreakpoints",
            {{"source", SOURCE},
                {"breakpoints",
                    {{{"line", 1}, {"column", 1}, {"condition", "c"}, {"hitCondition", "h"}, {"logMessage", "l"},
                        {"hitOnce", true}}}},
                {"lines", {1}}, {"sourceModified", false}},
            Join(SourceKeys("/source"),
                {"/breakpoints", "/breakpoints/0", "/breakpoints/0/line", "/breakpoints/0/column",
                    "/breakpoints/0/condition", "/breakpoints/0/hitCondition", "/breakpoints/0/logMessage",
                    "/breakpoints/0/hitOnce", "/lines", "/lines/0", "/sourceModified"})},
        {"breakpointLocations", {{"source", SOURCE}, {"line", 1}, {"column", 1}, {"endLine", 1}, {"endColumn", 1}},
            Join(SourceKeys("/source"), {"/line", "/column", "/endLine", "/endColumn"})},
        {"setFunctionBreakpoints",
            {{"breakpoints",
                {{{"name", "f"}, {"condition", "c"}, {"hitCondition", "h"}, {"enabled", true}, {"id", "i"},
                    {"sessionData", 1}, {"hitOnce", true}, {"isRegex", false}, {"moduleName", "m"},
                    {"data",
                        {{"supportsConditionalBreakpoints", true}, {"supportsHitConditionalBreakpoints", true},
                            {"supportsLogPoints", true}, {"supportsFunctionBreakpoints", true},
                            {"supportsDataBreakpoints", true}, {"id", 1}, {"verified", true}, {"line", 1},
                            {"sessionId", "s"}}}}}}},
            {"/breakpoints", "/breakpoints/0", "/breakpoints/0/name", "/breakpoints/0/condition",
                "/breakpoints/0/hitCondition", "/breakpoints/0/enabled", "/breakpoints/0/id",
                "/breakpoints/0/sessionData", "/breakpoints/0/hitOnce", "/breakpoints/0/isRegex",
                "/breakpoints/0/moduleName", "/breakpoints/0/data", "/breakpoints/0/data/supportsLogPoints",
                "/breakpoints/0/data/id", "/breakpoints/0/data/verified", "/breakpoints/0/data/line",
                "/breakpoints/0/data/sessionId"}},
        {"dataBreakpointInfo", {{"name", "n"}, {"variablesReference", 1}}, {"/name", "/variablesReference"}},
        {"setDataBreakpoints",
            {{"breakpoints", {{{"dataId", "d"}, {"accessType", "read"}, {"condition", "c"}, {"hitCondition", "h"}}}}},
            {"/breakpoints", "/breakpoints/0", "/breakpoints/0/dataId", "/breakpoints/0/accessType",
                "/breakpoints/0/condition", "/breakpoints/0/hitCondition"}},
        {"setExceptionBreakpoints",
            {{"filters", {"throw"}}, {"filterOptions", {{{"filterId", "f"}, {"condition", "c"}}}},
                {"exceptionOptions", {{{"breakMode", "always"}, {"path", {{{"names", {"n"}}, {"negate", true}}}}}}}},
            {"/filters", "/filters/0", "/filterOptions", "/filterOptions/0", "/filterOptions/0/filterId",
                "/filterOptions/0/condition", "/exceptionOptions", "/exceptionOptions/0", "/exceptionOptions/0/breakMode",
                "/exceptionOptions/0/path", "/exceptionOptions/0/path/0", "/exceptionOptions/0/path/0/names",
                "/exceptionOptions/0/path/0/names/0", "/exceptionOptions/0/path/0/negate"}},
        {"setInstructionBreakpoints",
            {{"breakpoints",
                {{{"instructionReference", "0x1"}, {"offset", 1}, {"condition", "c"}, {"hitCondition", "h"}}}}},
            {"/breakpoints", "/breakpoints/0", "/breakpoints/0/instructionReference", "/breakpoints/0/offset",
                "/breakpoints/0/condition", "/breakpoints/0/hitCondition"}},
        {"continue", thread, threadKeys},
        {"pause", thread, threadKeys},
        {"next", thread, threadKeys},
        {"stepIn", thread, threadKeys},
        {"stepOut", thread, threadKeys},
        {"reverseStepOver", thread, threadKeys},
        {"reverseContinue", thread, threadKeys},
        {"continueInReverse", thread, threadKeys},
        {"stepInReverse", thread, threadKeys},
        {"stackTrace",
            {{"threadId", 1}, {"startFrame", 0}, {"levels", 1},
                {"format",
                    {{"parameters", true}, {"parameterTypes", true}, {"parameterNames", true},
                        {"parameterValues", true}, {"line", true}, {"module", true}, {"includeAll", true},
                        {"hex", true}}}},
            {"/threadId", "/startFrame", "/levels", "/format", "/format/parameters", "/format/parameterTypes",
                "/format/parameterNames", "/format/parameterValues", "/format/line", "/format/module",
                "/format/includeAll", "/format/hex"}},
        {"threads", json::object(), {}},
        {"scopes", {{"frameId", 1}}, {"/frameId"}},
        {"variables", variables, variablesKeys},
        {"variablesExpand", variables, variablesKeys},
        {"preVariables", variables, variablesKeys},
        {"setVariable", {{"variablesReference", 1}, {"name", "n"}, {"value", "v"}, {"format", {{"hex", true}}}},
            {"/variablesReference", "/name", "/value", "/format", "/format/hex"}},
        {"disassemble",
            {{"memoryReference", "0x1"}, {"offset", 0}, {"instructionOffset", 0}, {"instructionCount", 1},
                {"resolveSymbols", true}},
            {"/memoryReference", "/offset", "/instructionOffset", "/instructionCount", "/resolveSymbols"}},
        {"evaluate", {{"expression", "e"}, {"frameId", 1}, {"context", "repl"}, {"format", {{"hex", true}}}},
            {"/expression", "/frameId", "/context", "/format", "/format/hex"}},
        {"debugInConsole", {{"debugCommand", "bt"}}, {"/debugCommand"}},
        {"source", {{"sourceReference", 1}, {"source", SOURCE}}, Join(SourceKeys("/source"), {"/sourceReference"})},
        {"readMemory", {{"memoryReference", "0x1"}, {"offset", 0}, {"count", 1}}, {"/memoryReference", "/offset", "/count"}},
        {"writeMemory", {{"memoryReference", "0x1"}, {"offset", 0}, {"allowPartial", true}, {"data", "AA=="}},
            {"/memoryReference", "/offset", "/allowPartial", "/data"}},
        {"undo", {{"undoEnable", true}}, {"/undoEnable"}},
        {"setExecutionPoint", {{"sourcePath", "/a.c"}, {"line", 1}, {"instructionReference", "0x1"}},
            {"/sourcePath", "/line", "/instructionReference"}},
        {"recordPoints", {{"filters", {"step"}}}, {"/filters", "/filters/0"}},
        {"gotoRecordPoint", {{"recordPointId", 1}}, {"/recordPointId"}},
    };
    return targets;
}

// Gives depth opening brackets and then depth closing ones, 2*depth characters in all. Depth 2
// gives "[[]]", and depth 600 gives 1200 characters, which is past the 1000-character check in the
// sweep.
std::string EmptyNesting(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// Raw JSON texts put in place of one key's value.
const std::vector<std::string>& HostileValues()
{
    // Each of these 27 texts is written raw into the message, so it reaches FromJson exactly as
    // spelled. The three nestings are 600, 1200 and 40000 characters long.
    static const std::vector<std::string> values = {"null", "true", "false", "1.5", "-1.5", "1e300", "-1e300", "-1",
        "0", "2147483648", "9223372036854775807", "18446744073709551615", "18446744073709551616", "1e400", "\"x\"",
        "\"\"", "\"\\u0000\"", "\"\\ud800\"", "[]", "{}", "[1]", "[null]", "[[]]", "{\"a\":{}}", EmptyNesting(300),
        EmptyNesting(600), EmptyNesting(20000)};
    return values;
}

// What a conversion did; a crash or an exception of another kind ends the test instead.
enum class Outcome { REQUEST, INVALID, EMPTY, DOCUMENTED_EXCEPTION };

// Sorts one conversion of text into an Outcome; command is the name expected on any request other
// than UnknownRequest. Only nlohmann::json::type_error is caught, so any other exception leaves
// this function and fails the test.
Outcome ConvertHostile(const std::string& text, const std::string& command)
{
    try {
        auto request = RequestManager::GetInstance().FromJson(text);
        // A null result counts as the empty outcome without any further checks.
        if (request == nullptr) {
            return Outcome::EMPTY;
        }
        // A command replaced by another text gives a request of that unknown command.
        if (dynamic_cast<const Protocol::UnknownRequest*>(request.get()) == nullptr) {
            EXPECT_EQ(request->command, command);
        }
        // InvalidRequest marks a request refused for its arguments. Anything else, UnknownRequest
        // included, counts as a plain request.
        const bool invalid = dynamic_cast<const Protocol::InvalidRequest*>(request.get()) != nullptr;
        return invalid ? Outcome::INVALID : Outcome::REQUEST;
    } catch (const nlohmann::json::type_error&) {
        return Outcome::DOCUMENTED_EXCEPTION;  // a "seq" that is not a number
    }
}

// The message of target with one value replaced by raw text (a placeholder keeps the
// text out of the JSON library, so that over-deep and out-of-range values reach FromJson).
std::string WithValue(const Target& target, const std::string& pointer, const std::string& raw)
{
    // The placeholder holds no characters that dump() escapes, so it appears in the dumped text
    // exactly as written, between two quotes.
    const std::string placeholder = "@@hostile@@";
    json message = Message(target.command, target.arguments);
    // A non-const json_pointer lookup creates the place if it is missing and overwrites whatever
    // was there, including a whole object such as the one at "/arguments".
    message[json::json_pointer(pointer)] = placeholder;
    std::string text = message.dump();
    // Swaps the quoted placeholder, 11 characters plus 2 quotes = 13, for raw. For example,
    // "seq":"@@hostile@@" becomes "seq":null when raw is "null".
    text.replace(text.find("\"" + placeholder + "\""), placeholder.size() + 2, raw);
    return text;
}

// Baseline check: every target body, left unchanged, must give a plain request, so the sweep below
// starts from a good message for each command.
TEST(RequestHostileInputTest, EveryBaseBodyConverts)
{
    // Each test calls Init itself, so that it does not rely on another test having run first.
    RequestManager::GetInstance().Init();
    for (const Target& target : Targets()) {
        EXPECT_EQ(ConvertHostile(Message(target.command, target.arguments).dump(), target.command), Outcome::REQUEST)
            << target.command;
    }
}

TEST(RequestHostileInputTest, EveryKeyTakesEveryKindOfValueWithoutEndingTheProcess)
{
    RequestManager::GetInstance().Init();
    // Indexed by the Outcome value cast to int, in the enum's order: REQUEST, INVALID, EMPTY,
    // DOCUMENTED_EXCEPTION. Adding an Outcome needs a larger array.
    std::size_t counts[4] = {0, 0, 0, 0};
    for (const Target& target : Targets()) {
        // The four message-level pointers are swept for every target, then each body key under
        // "/arguments". For threads, which has no keys, that is 4 pointers times 27 values = 108
        // conversions.
        std::vector<std::string> pointers = {"/seq", "/type", "/command", "/arguments"};
        for (const std::string& key : target.keys) {
            pointers.push_back("/arguments" + key);
        }
        for (const std::string& pointer : pointers) {
            for (const std::string& raw : HostileValues()) {
                const std::string text = WithValue(target, pointer, raw);
                // raw is cut to 40 characters so that the 40000-character nesting does not flood
                // the trace.
                SCOPED_TRACE(target.command + " " + pointer + " = " + raw.substr(0, 40));
                Outcome outcome = ConvertHostile(text, target.command);
                ++counts[static_cast<int>(outcome)];
                // Only EmptyNesting(600) and EmptyNesting(20000) exceed 1000 characters. The
                // 600-character EmptyNesting(300) may give any outcome.
                if (raw.size() > 1000) {
                    EXPECT_EQ(outcome, Outcome::EMPTY);  // refused before it is parsed
                }
            }
        }
    }
    // The sweep reaches every outcome, so it is not refusing everything.
    EXPECT_GT(counts[static_cast<int>(Outcome::REQUEST)], 1000u);
    EXPECT_GT(counts[static_cast<int>(Outcome::INVALID)], 1000u);
    // The two long nestings alone give two EMPTY results per pointer. The documented exception is
    // expected from non-numeric values placed at "/seq".
    EXPECT_GT(counts[static_cast<int>(Outcome::EMPTY)], 100u);
    EXPECT_GT(counts[static_cast<int>(Outcome::DOCUMENTED_EXCEPTION)], 100u);
}

// Whole-message texts: each hostile value and each broken text must give no request at all. The
// empty command passed is never compared, because EMPTY returns before that check.
TEST(RequestHostileInputTest, WholeBodiesOfEveryKindAreRefused)
{
    RequestManager& manager = RequestManager::GetInstance();
    manager.Init();
    for (const std::string& raw : HostileValues()) {
        EXPECT_EQ(ConvertHostile(raw, ""), Outcome::EMPTY) << raw.substr(0, 40);
    }
    // Covers empty and blank input, two bytes that are not valid UTF-8, a message cut off after a
    // key, 100000 unclosed braces, 100000 quotes, and a string ending in an unfinished escape.
    for (const std::string& text : {std::string(), std::string(" "), std::string("\xff\xfe"), std::string("{\"seq\":"),
             std::string(100000, '{'), std::string(100000, '"'), std::string("{\"a\":\"\\")}) {
        EXPECT_EQ(ConvertHostile(text, ""), Outcome::EMPTY);
    }
}

}  // namespace
}  // namespace Dap::Test

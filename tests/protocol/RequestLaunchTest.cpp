// Launch and attach requests and their configuration records.
#include <any>

#include <gtest/gtest.h>

#include "RequestTestSupport.h"

namespace Dap::Test {
namespace {

using namespace Protocol;

TEST(RequestLaunchTest, LaunchReadsEveryKey)
{
    const json arguments = {{"noDebug", false}, {"__restart", {{"k", 1}}}, {"name", "Debug"}, {"type", "ferrand"},
        {"request", "launch"}, {"program", "/bin/prog"}, {"stopAtEntry", true}, {"cwd", "/work"},
        {"externalConsole", false}, {"MIMode", "lldb"}, {"miDebuggerPath", "/usr/bin/lldb"},
        {"__configurationTarget", 2.9}, {"__sessionId", "s1"}, {"launcherPath", "/l"}, {"remotePlatform", "remote-linux"},
        {"remoteAddress", "10.0.0.2:1234"}, {"remoteFilePath", "/data/prog"}, {"remote", true}, {"showVisualSTL", true},
        {"args", {"a", "b c"}}, {"environment", {"A=1"}},
        {"setupCommands", {{{"text", "settings set x"}}, 7, {{"ignoreFailures", false}, {"description", "d"}}}},
        {"scriptCommands", json::array()},
        {"pipeTransport",
            {{"host", "h"}, {"transportType", "ssh"}, {"user", "u"}, {"transportToolPath", "/usr/bin/ssh"},
                {"password", "p"}, {"keyFile", "k"}, {"pipeCwd", "/"}}},
        {"sourceFileMap", {{"d:\\build\\src", "c:\\src"}}}};
    auto request = ConvertTo<LaunchRequest>(Message("launch", arguments));
    ASSERT_NE(request, nullptr);
    const LaunchRequestArguments& out = request->arguments;
    EXPECT_EQ(out.noDebug, false);
    ASSERT_TRUE(out.restart_.has_value());
    // "__restart" is held as the raw json inside a std::any, so the cast must name json exactly;
    // an any_cast to any other type throws std::bad_any_cast.
    EXPECT_EQ(std::any_cast<json>(*out.restart_), arguments.at("__restart"));
    EXPECT_EQ(out.name, "Debug");
    EXPECT_EQ(out.type, "ferrand");
    EXPECT_EQ(out.request, "launch");
    EXPECT_EQ(out.program, "/bin/prog");
    EXPECT_EQ(out.stopAtEntry, true);
    EXPECT_EQ(out.cwd, "/work");
    EXPECT_EQ(out.externalConsole, false);
    EXPECT_EQ(out.MIMode, "lldb");
    EXPECT_EQ(out.miDebuggerPath, "/usr/bin/lldb");
    // The message gives 2.9 and the record holds 2, so the fractional part is dropped rather than
    // rounded.
    EXPECT_EQ(out.configurationTarget_, 2);
    EXPECT_EQ(out.sessionId_, "s1");
    EXPECT_EQ(out.launcherPath, "/l");
    EXPECT_EQ(out.remotePlatform, "remote-linux");
    EXPECT_EQ(out.remoteAddress, "10.0.0.2:1234");
    EXPECT_EQ(out.remoteFilePath, "/data/prog");
    EXPECT_EQ(out.remote, true);
    EXPECT_EQ(out.showVisualSTL, true);
    EXPECT_EQ(out.args, (std::vector<std::string>{"a", "b c"}));
    EXPECT_EQ(out.environment, (std::vector<std::string>{"A=1"}));
    // Each command is built as {ignoreFailures, description, text}. The first entry lacks
    // ignoreFailures and description, so they read as true and "". The bare 7 is not an object,
    // yet it still yields a command of defaults instead of being dropped or refused.
    EXPECT_EQ(out.setupCommands,
        (std::vector<SetupCommand>{{true, "", "settings set x"}, {true, "", ""}, {false, "d", ""}}));
    // An empty list still sets the member to an empty vector, which compares differently from an
    // unset one.
    EXPECT_EQ(out.scriptCommands, std::vector<std::string>{});
    // The literal is positional: host, transportType, user, password, keyFile, pipeCwd,
    // transportToolPath. The message lists these keys in another order, so each is matched by
    // name. The text "ssh" reads as TransportType::SSH.
    EXPECT_EQ(out.pipeTransport, (PipeTransport{"h", TransportType::SSH, "u", "p", "k", "/", "/usr/bin/ssh"}));
    ASSERT_TRUE(out.sourceFileMap.has_value());
    // "d:\\build\\src" becomes "D:/build/src": the drive letter is uppercased and each backslash
    // turns into a slash. The target path "c:\\src" gets the same treatment.
    EXPECT_EQ(out.sourceFileMap->from, "D:/build/src");
    EXPECT_EQ(out.sourceFileMap->to, "C:/src");
}

// The attach record reads its own set of keys and converts some differently from launch. Here
// "__configurationTarget" is true rather than a number, "__restart" is a plain text, and
// "attachStep" names an enumerator. The transport also lacks password, keyFile and pipeCwd.
TEST(RequestLaunchTest, AttachReadsEveryKey)
{
    const json arguments = {{"name", "Attach"}, {"type", "ferrand"}, {"request", "attach"}, {"program", "/bin/prog"},
        {"processId", "1234"}, {"MIMode", "lldb"}, {"miDebuggerPath", "/usr/bin/lldb"},
        {"setupCommands", {{{"text", "t"}}}}, {"scriptCommands", {"s"}}, {"__configurationTarget", true},
        {"__sessionId", "s1"}, {"cwd", "/work"}, {"__restart", "again"}, {"remotePlatform", "remote-linux"},
        {"remoteAddress", "a:1"}, {"remote", false}, {"isContainer", true}, {"attachStep", "attachTarget"},
        {"showStaticGlobalVars", true}, {"showVisualSTL", false}, {"startupCommands", {"1"}},
        {"afterConnectCommands", {"2"}}, {"postAttachCommands", {"3", "4"}},
        {"pipeTransport", {{"host", "h"}, {"transportType", "telnet"}, {"user", "u"}, {"transportToolPath", "t"}}},
        {"sourceFileMap", {{"b", "/b"}, {"a", "/a"}}}};
    auto request = ConvertTo<AttachRequest>(Message("attach", arguments));
    ASSERT_NE(request, nullptr);
    const AttachRequestArguments& out = request->arguments;
    EXPECT_EQ(out.name, "Attach");
    EXPECT_EQ(out.type, "ferrand");
    EXPECT_EQ(out.request, "attach");
    EXPECT_EQ(out.program, "/bin/prog");
    EXPECT_EQ(out.processId, "1234");
    EXPECT_EQ(out.MIMode, "lldb");
    EXPECT_EQ(out.miDebuggerPath, "/usr/bin/lldb");
    EXPECT_EQ(out.setupCommands, (std::vector<SetupCommand>{{true, "", "t"}}));
    EXPECT_EQ(out.scriptCommands, std::vector<std::string>{"s"});
    // true counts as the number 1 for this member, where the launch test above truncated a double.
    EXPECT_EQ(out.configurationTarget_, 1);
    EXPECT_EQ(out.sessionId_, "s1");
    EXPECT_EQ(out.cwd, "/work");
    ASSERT_TRUE(out.restart_.has_value());
    // A text given for "__restart" is kept as a json text, not unwrapped into a std::string, so it
    // compares against json "again".
    EXPECT_EQ(std::any_cast<json>(*out.restart_), "again");
    EXPECT_EQ(out.remotePlatform, "remote-linux");
    EXPECT_EQ(out.remoteAddress, "a:1");
    EXPECT_EQ(out.remote, false);
    EXPECT_EQ(out.isContainer, true);
    EXPECT_EQ(out.attachStep, AttachStep::ATTACH_TARGET);
    EXPECT_EQ(out.showStaticGlobalVars, true);
    EXPECT_EQ(out.showVisualSTL, false);
    EXPECT_EQ(out.startupCommands, std::vector<std::string>{"1"});
    EXPECT_EQ(out.afterConnectCommands, std::vector<std::string>{"2"});
    EXPECT_EQ(out.postAttachCommands, (std::vector<std::string>{"3", "4"}));
    // The three keys absent from the transport stay nullopt, while host, user and
    // transportToolPath hold the given texts. "telnet" reads as TransportType::TELNET.
    EXPECT_EQ(out.pipeTransport, (PipeTransport{"h", TransportType::TELNET, "u", std::nullopt, std::nullopt,
                                     std::nullopt, "t"}));
    ASSERT_TRUE(out.sourceFileMap.has_value());
    // The map in the message has two entries, "b" then "a", yet the record keeps only one, and it
    // is the one keyed "a".
    EXPECT_EQ(*out.sourceFileMap, (SourceFileMap{"a", "/a"}));
}

// A number reads as its pid; true, an object or a list as a text that names no process.
TEST(RequestLaunchTest, AProcessIdThatIsNotATextIsTakenAsItsJsonText)
{
    // Each row pairs a processId value with the text expected. A value that is not a text becomes
    // its compact json dump: 42.0 keeps its ".0" and the object carries no spaces. The text "77"
    // is taken as it stands, without quotes.
    const std::vector<std::pair<json, std::string>> rows = {{1234, "1234"}, {-5, "-5"}, {42.0, "42.0"},
        {1.5, "1.5"}, {"77", "77"}, {true, "true"}, {json::object({{"pid", 1}}), R"({"pid":1})"},
        {json::array({1}), "[1]"}};
    for (const auto& [processId, text] : rows) {
        const json message = Message("attach", {{"processId", processId}});
        auto request = ConvertTo<AttachRequest>(message);
        ASSERT_NE(request, nullptr) << processId;
        EXPECT_EQ(request->arguments.processId, text);
        // The message is const, and this check confirms that the value in it stays a json number,
        // object or list after the record has turned it into text.
        EXPECT_EQ(message.at("arguments").at("processId"), processId);  // the message itself is not changed
    }
}

// Four inputs share one expectation. An empty object, a bare number and a bare text each stand as
// the whole arguments. The fourth is an object whose keys are null or of a shape the reader skips.
// In every case the members stay unset, yet the conversion still returns a request.
TEST(RequestLaunchTest, KeysThatAreAbsentNullOrNotReadableLeaveTheirMembersUnset)
{
    // The same arguments feed both records. "attachStep" is checked only on attach, where the
    // unknown name "everything" leaves it unset instead of raising TYPE_ERROR.
    for (const json& arguments : {json::object(), json(5), json("x"),
             json{{"program", nullptr}, {"stopAtEntry", nullptr}, {"args", "a b"}, {"setupCommands", {{"text", "t"}}},
                 {"attachStep", "everything"}}}) {
        // SCOPED_TRACE adds the dumped input to any failure reported inside this loop body, so a
        // failure shows which of the four rows it came from.
        SCOPED_TRACE(arguments.dump());
        auto launch = ConvertTo<LaunchRequest>(Message("launch", arguments));
        ASSERT_NE(launch, nullptr);
        EXPECT_FALSE(launch->arguments.program.has_value());
        EXPECT_FALSE(launch->arguments.stopAtEntry.has_value());
        EXPECT_FALSE(launch->arguments.args.has_value());
        EXPECT_FALSE(launch->arguments.setupCommands.has_value());
        EXPECT_FALSE(launch->arguments.pipeTransport.has_value());
        EXPECT_FALSE(launch->arguments.sourceFileMap.has_value());
        auto attach = ConvertTo<AttachRequest>(Message("attach", arguments));
        ASSERT_NE(attach, nullptr);
        EXPECT_FALSE(attach->arguments.program.has_value());
        EXPECT_FALSE(attach->arguments.setupCommands.has_value());
        EXPECT_FALSE(attach->arguments.attachStep.has_value());
    }
}

// An empty transport object sets pipeTransport to a default record rather than leaving it unset.
// Each of the four missing keys is logged on its own line, plus one line in the launch converter
// naming the whole transport.
TEST(RequestLaunchTest, AnIncompleteTransportIsLoggedKeyByKeyAndStillSet)
{
    // The "m" key goes into the logged dump, so this object's lines differ from those of
    // transports in other tests.
    const json empty = json::object({{"m", "launch-transport"}});
    const char* missing[] = {"not find host in json, json is:", "not find transportType in json, json is:",
        "not find user in json, json is:", "not find transportToolPath in json, json is:"};
    // Counts are taken before the conversion and compared after it. Each line must rise by exactly
    // one, so lines logged earlier in the same process do not upset the check.
    std::vector<std::size_t> before;
    for (const char* text : missing) {
        before.push_back(CountLogged("SetRequestTransport", text, empty));
    }
    const std::string recordText = "SetRequestTransport error in SetLaunchArguments, json[\"arguments\"][\"pipeTransport\"] is:";
    const std::size_t recordBefore = CountLogged("SetLaunchArguments", recordText, empty);

    // The same empty object serves as the transport and as the value each expected line is matched
    // against.
    auto request = ConvertTo<LaunchRequest>(Message("launch", {{"pipeTransport", empty}}));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->arguments.pipeTransport, PipeTransport{});
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(CountLogged("SetRequestTransport", missing[i], empty), before[i] + 1) << missing[i];
    }
    EXPECT_EQ(CountLogged("SetLaunchArguments", recordText, empty), recordBefore + 1);

    // An unknown transportType keeps "none" without a log; the keys after a missing one are still read.
    const json partial = {{"transportType", "rsh"}, {"user", "u"}, {"keyFile", "k"}, {"m", "attach-transport"}};
    const std::string attachText = "SetRequestTransport error in SetAttachArguments, json[\"arguments\"][\"pipeTransport\"] is:";
    const std::size_t attachBefore = CountLogged("SetAttachArguments", attachText, partial);
    auto attach = ConvertTo<AttachRequest>(Message("attach", {{"pipeTransport", partial}}));
    ASSERT_NE(attach, nullptr);
    // The missing host reads as an empty text, and the unknown "rsh" as NONE. password, pipeCwd
    // and transportToolPath stay nullopt, while user and keyFile hold "u" and "k".
    EXPECT_EQ(attach->arguments.pipeTransport,
        (PipeTransport{"", TransportType::NONE, "u", std::nullopt, "k", std::nullopt, std::nullopt}));
    // Missing keys still make the attach converter log its own line naming the transport, as
    // launch does above.
    EXPECT_EQ(CountLogged("SetAttachArguments", attachText, partial), attachBefore + 1);
}

// A client's transport password never reaches the log, whichever failure logs the request.
TEST(RequestLaunchTest, LoggedFailuresMaskTheTransportPassword)
{
    const std::string secret = "s3cret-in-transport";
    const json transport = {{"password", secret}, {"m", "masked-transport"}};
    // The expected logged value carries the password replaced by "***". A rise in this count
    // therefore shows that a masked copy of the transport was written.
    const std::size_t maskedBefore = CountLogged("SetRequestTransport", "not find host in json, json is:",
        {{"m", "masked-transport"}, {"password", "***"}});
    // The returned request is not needed; only the log lines it leaves behind are checked.
    ConvertTo<LaunchRequest>(Message("launch", {{"pipeTransport", transport}}));
    EXPECT_EQ(CountLogged("SetRequestTransport", "not find host in json, json is:",
        {{"m", "masked-transport"}, {"password", "***"}}), maskedBefore + 1);

    // With "seq" removed the conversion returns null, so the message is refused and logged along a
    // different path than the transport check.
    json headerless = Message("attach", {{"pipeTransport", transport}});
    headerless.erase("seq");
    EXPECT_EQ(Convert(headerless), nullptr);
    // The text opens three braces and closes only one, so FromJson gets input it cannot parse.
    // Whatever that failure logs must still not carry the secret.
    RequestManager::GetInstance().FromJson(R"({"arguments":{"pipeTransport":{"password":")" + secret + "\"}");
    // The final check scans every logged line for the raw secret, so it covers all three failures
    // above.
    EXPECT_TRUE(LogLinesWith(secret).empty());
}

// An empty source map, and an attach's that is no object, are logged and left unset;
// a launch's that is no object is a wrong shape (named as the test above shows).
TEST(RequestLaunchTest, AnUnusableSourceFileMapIsLoggedAndLeftUnset)
{
    // A launch given an empty map object logs one line and leaves the member unset.
    const std::string launchText = "sourceFileMap error in SetLaunchArguments, json[\"arguments\"][\"sourceFileMap\"] is:";
    const std::size_t launchBefore = CountLogged("SetLaunchArguments", launchText, json::object());
    auto launch = ConvertTo<LaunchRequest>(Message("launch", {{"sourceFileMap", json::object()}}));
    ASSERT_NE(launch, nullptr);
    EXPECT_FALSE(launch->arguments.sourceFileMap.has_value());
    EXPECT_EQ(CountLogged("SetLaunchArguments", launchText, json::object()), launchBefore + 1);
    // For attach, an empty object, a text and a list each log the same line once and leave the map
    // unset. A launch map that is no object is instead named in wrongShapes, as the later test
    // shows.
    for (const json& map : {json::object(), json("attach-map-text"), json::array({"attach-map-array"})}) {
        SCOPED_TRACE(map.dump());
        const std::string text = "sourceFileMap error in SetAttachArguments, json[\"arguments\"][\"sourceFileMap\"] is:";
        const std::size_t before = CountLogged("SetAttachArguments", text, map);
        auto attach = ConvertTo<AttachRequest>(Message("attach", {{"sourceFileMap", map}}));
        ASSERT_NE(attach, nullptr);
        EXPECT_FALSE(attach->arguments.sourceFileMap.has_value());
        // Each map value is distinct, so its count is not shared with another row of this loop.
        EXPECT_EQ(CountLogged("SetAttachArguments", text, map), before + 1);
    }
}

TEST(RequestLaunchTest, SourceFileMapNormalisesBothPaths)
{
    // Both paths are normalised. "e:/x" has no backslash at all, yet its drive letter is still
    // uppercased.
    EXPECT_EQ(SourceFileMap("c:\\a\\b", "e:/x"), (SourceFileMap{"C:/a/b", "E:/x"}));
    // With no drive letter only the separators change. "/usr/src" stays as it is, and
    // "relative\\dir" becomes "relative/dir".
    const SourceFileMap unchanged("/usr/src", "relative\\dir");
    EXPECT_EQ(unchanged.from, "/usr/src");
    EXPECT_EQ(unchanged.to, "relative/dir");
}

TEST(RequestLaunchTest, MissingArgumentsOrHeaderAreLogged)
{
    // Launch and attach both refuse a message with no "arguments" key and log a line that names
    // their converter.
    RunFailRows({
        {"launch no arguments", Message("launch"), "ToLaunchRequest", "not found arguments in json, json is:",
            std::nullopt},
        {"attach no arguments", Message("attach"), "ToAttachRequest", "not found arguments in json, json is:",
            std::nullopt},
    });
    // A failed header on either command is logged as a SetRequestBaseInfo error inside the named
    // converter.
    RunBaseInfoRows({{"launch", "ToLaunchRequest", "SetRequestBaseInfo error in ToLaunchRequest, json is:"},
                        {"attach", "ToAttachRequest", "SetRequestBaseInfo error in ToAttachRequest, json is:"}},
        json::object());
}

TEST(RequestLaunchTest, WrongTypesOfAttachKeysAreRefused)
{
    // A launch key of the wrong shape is only named in wrongShapes. An attach key of the wrong
    // json type is refused with TYPE_ERROR, here a number where host, transportType or attachStep
    // needs a text.
    RunWrongValueRows({
        {"host number", Message("attach", {{"pipeTransport", {{"host", 1}}}}), TYPE_ERROR},
        {"transportType number", Message("attach", {{"pipeTransport", {{"transportType", 1}}}}), TYPE_ERROR},
        {"attachStep number", Message("attach", {{"attachStep", 1}}), TYPE_ERROR},
    });
}

// A launch key of the wrong shape is named with the shape it takes and left unset;
// the keys of the right shape are read all the same.
TEST(RequestLaunchTest, LaunchKeysOfTheWrongShapeAreNamed)
{
    // The expected complaints are assembled from these parts and must match the reader's text
    // exactly, so any rewording there breaks these rows.
    const std::string transport = "an object whose \"host\", \"transportType\", \"user\", \"password\", "
                                  "\"keyFile\", \"pipeCwd\" and \"transportToolPath\" are texts";
    const std::string commands = "a list of commands, objects whose \"text\" and \"description\" are texts and "
                                 "\"ignoreFailures\" is true or false";
    // Each row holds one wrong key and the single complaint expected. The complaint names the key,
    // the shape it takes and the shape it got. For a list or an object, it also names the entry or
    // key that is wrong.
    const std::vector<std::pair<json, std::string>> rows = {
        {{{"environment", {{"HELLO_LANG", "en"}}}},
            "\"environment\" takes a list of \"NAME=value\" texts, not an object"},
        {{{"args", "--greeting hi"}}, "\"args\" takes a list of texts, not a text"},
        {{{"args", {"a", 1}}}, "\"args\" takes a list of texts, not a list with a number in it"},
        {{{"scriptCommands", {"a", nullptr}}}, "\"scriptCommands\" takes a list of texts, not a list with null in it"},
        {{{"program", 1}}, "\"program\" takes a text, not a number"},
        {{{"cwd", {"/tmp"}}}, "\"cwd\" takes a text, not a list"},
        {{{"stopAtEntry", "true"}}, "\"stopAtEntry\" takes true or false, not a text"},
        {{{"__configurationTarget", "2"}}, "\"__configurationTarget\" takes a number, not a text"},
        {{{"setupCommands", {{"text", "t"}}}}, "\"setupCommands\" takes " + commands + ", not an object"},
        {{{"setupCommands", {{{"ignoreFailures", "no"}}}}},
            "\"setupCommands\" takes " + commands + ", not a list with a command whose \"ignoreFailures\" is a text in it"},
        {{{"pipeTransport", "ssh"}}, "\"pipeTransport\" takes " + transport + ", not a text"},
        {{{"pipeTransport", {{"host", 1}}}}, "\"pipeTransport\" takes " + transport + ", not one whose \"host\" is a number"},
        {{{"sourceFileMap", {{"a", 1}}}}, "\"sourceFileMap\" takes an object that maps paths to paths, not one whose \"a\" is a number"},
        {{{"sourceFileMap", "/src"}}, "\"sourceFileMap\" takes an object that maps paths to paths, not a text"},
    };
    for (const auto& [wrong, complaint] : rows) {
        SCOPED_TRACE(wrong.dump());
        json arguments = wrong;
        // A right-shaped "name" is added to every row, which shows that reading goes on past the
        // wrong key.
        arguments["name"] = "Debug";
        auto request = ConvertTo<LaunchRequest>(Message("launch", arguments));
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->arguments.wrongShapes, std::vector<std::string>{complaint});
        EXPECT_EQ(request->arguments.name, "Debug");
    }
    // Two wrong keys give two complaints and both members stay unset, while the right-shaped
    // program beside them is still read.
    const json both = {{"args", "-v"}, {"environment", {{"A", "1"}}}, {"program", "/bin/prog"}};
    auto request = ConvertTo<LaunchRequest>(Message("launch", both));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->arguments.wrongShapes.size(), 2U);
    EXPECT_FALSE(request->arguments.args.has_value());
    EXPECT_FALSE(request->arguments.environment.has_value());
    EXPECT_EQ(request->arguments.program, "/bin/prog");
}

// Shapes that a launch takes: null for absent, a setup command that is no object,
// an empty source map, an incomplete transport.
TEST(RequestLaunchTest, LaunchKeysOfTheirShapesAreNotNamed)
{
    // Each value here has a shape the launch takes, even where it yields nothing. The null program
    // counts as absent, and the 7 becomes a default command. The empty map is logged rather than
    // named, and the transport lacks keys and has a null password. true serves as a number, and
    // "B" without "=" is still a text.
    const json arguments = {{"program", nullptr}, {"args", json::array()}, {"setupCommands", {7}},
        {"sourceFileMap", json::object()}, {"pipeTransport", {{"host", "h"}, {"password", nullptr}}},
        {"__configurationTarget", true}, {"environment", {"A=1", "B"}}};
    auto request = ConvertTo<LaunchRequest>(Message("launch", arguments));
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->arguments.wrongShapes.empty()) << testing::PrintToString(request->arguments.wrongShapes);
}

}  // namespace
}  // namespace Dap::Test

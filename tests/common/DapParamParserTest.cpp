/*
 * Tests DapParamParser on arguments given one at a time through ParseParam and as a whole command
 * line through ParseDebugOption. Each test uses a parser of its own and reads back the stored
 * values, the filled DebugOption record or the error text. The cases show where an option is
 * recognised inside an argument, how numbers are read, which value wins when an option repeats,
 * and how the log path is normalised and made on disk.
 */
#include <gtest/gtest.h>

#include "common/DapParamParser.h"
#include "support/TempDir.h"

#include <sys/stat.h>

namespace {

using Dap::DapParamParser;
using Dap::DebugOption;

// A parser of its own per test: the process-wide one belongs to the logger.
bool ParseAll(DapParamParser& parser, const std::vector<std::string>& args)
{
    // Stops at the first argument the parser rejects; later arguments are not parsed.
    for (const auto& arg : args) {
        if (!parser.ParseParam(arg)) {
            return false;
        }
    }
    return true;
}

TEST(DapParamParserTest, DefaultsWhenNothingIsGiven)
{
    DapParamParser parser;
    // Values before any argument: port -1 means no port, link "std", level "INFO", log size 32 and
    // TTD size 512.
    EXPECT_EQ(parser.GetPort(), -1);
    EXPECT_EQ(parser.GetLogPath(), "");
    EXPECT_EQ(parser.GetDebuggerType(), "");
    EXPECT_EQ(parser.GetLink(), "std");
    EXPECT_EQ(parser.GetLogLevel(), "INFO");
    EXPECT_EQ(parser.GetLogSize(), 32);
    EXPECT_EQ(parser.GetTTD(), 0);
    EXPECT_EQ(parser.GetTtdSize(), 512);
}

TEST(DapParamParserTest, StoredValuesAndPrefixRules)
{
    struct Case {
        std::vector<std::string> args;
        int port;
        int ttd;
        int logSize;
        std::string level;
    };
    // Numbers are read from their leading digits, so "12abc" stores 12, and a repeated option
    // keeps its last value. An option is also found inside an argument: "x--ttd=1" sets ttd, and
    // "--loglevel=--port=5" sets the port while the level stays "INFO". The level is stored as
    // written ("info"), and a log size that is not a number is rejected and stores nothing.
    const Case cases[] = {
        {{"--port=0"}, 0, 0, 32, "INFO"},
        {{"--port=65535"}, 65535, 0, 32, "INFO"},
        {{"--port=12abc"}, 12, 0, 32, "INFO"},
        {{"--port=1", "--port=2"}, 2, 0, 32, "INFO"},
        {{"x--ttd=1"}, -1, 1, 32, "INFO"},
        {{"--ttd=1x"}, -1, 1, 32, "INFO"},
        {{"--loglevel=--port=5"}, 5, 0, 32, "INFO"},
        {{"--loglevel=info", "--logsize=4097"}, -1, 0, 4097, "info"},
        {{"--logsize=-0x"}, -1, 0, 32, "INFO"},  // rejected, nothing stored
    };
    for (const auto& c : cases) {
        DapParamParser parser;
        // The result is ignored, since some cases are expected to be rejected.
        ParseAll(parser, c.args);
        EXPECT_EQ(parser.GetPort(), c.port) << c.args[0];
        EXPECT_EQ(parser.GetTTD(), c.ttd) << c.args[0];
        EXPECT_EQ(parser.GetLogSize(), c.logSize) << c.args[0];
        EXPECT_EQ(parser.GetLogLevel(), c.level) << c.args[0];
    }
}

TEST(DapParamParserTest, ParseDebugOptionFillsTheRecord)
{
    DapParamParser socket;
    DebugOption option;
    // A port makes the channel a socket whatever the link text says. Host, multiSession and
    // logPath take the defaults shown.
    ASSERT_TRUE(socket.ParseDebugOption({"ferrand", "--port=4711", "--link=anything", "--debuggertype=lldbapi"}, option));
    EXPECT_EQ(option.channelType, DebugOption::CHANNEL_SOCKET);
    EXPECT_EQ(option.port, 4711);
    EXPECT_EQ(option.debuggerType, 3);
    EXPECT_EQ(option.multiSession, 0);
    EXPECT_EQ(option.host, "127.0.0.1");
    EXPECT_EQ(option.logPath, "./");

    DapParamParser console;
    DebugOption consoleOption;
    // Without a port the channel stays standard input and output.
    ASSERT_TRUE(console.ParseDebugOption({"ferrand", "--debuggertype=lldbapi"}, consoleOption));
    EXPECT_EQ(consoleOption.channelType, DebugOption::CHANNEL_STD);
}

TEST(DapParamParserTest, FailuresWithoutStandardErrorKeepTheirText)
{
    DapParamParser noType;
    DebugOption option;
    EXPECT_FALSE(noType.ParseDebugOption({"ferrand", "--port=1"}, option));
    // The error text stays readable through GetErrorText after a failed parse.
    EXPECT_EQ(noType.GetErrorText(), "ERROR: Must select debugger type, gdb or lldb.");

    DapParamParser badLink;
    // A link other than "std" with no port is rejected as invalid port parameters.
    EXPECT_FALSE(badLink.ParseDebugOption({"ferrand", "--link=tcp", "--debuggertype=lldbapi"}, option));
    EXPECT_EQ(badLink.GetErrorText(), "ERROR: Ferrand port parameters invalid.");
}

TEST(DapParamParserTest, LogPathIsCreatedLevelByLevelAndEndsInSlash)
{
    Dap::Test::TempDir dir;
    DapParamParser parser;
    // The log path is normalised ("//", "." and "b/.." go), created on disk, and stored with a
    // trailing slash.
    ASSERT_TRUE(parser.ParseParam("--logpath=" + dir.Path() + "//a/./b/../c"));
    EXPECT_EQ(parser.GetLogPath(), dir.Path() + "/a/c/");
    struct stat info {};
    ASSERT_EQ(stat((dir.Path() + "/a/c").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST(DapParamParserTest, CheckDirectoryNamesTheIllegalPath)
{
    DapParamParser parser;
    // Each failure names its cause, and the second one names the path itself; "|" is among the
    // rejected characters.
    EXPECT_FALSE(parser.CheckDirectory(""));
    EXPECT_EQ(parser.GetErrorText(), "ERROR: directory path is empty.");
    EXPECT_FALSE(parser.CheckDirectory("/tmp/a|b"));
    EXPECT_EQ(parser.GetErrorText(), "ERROR: /tmp/a|b has illegal characters.");
    EXPECT_TRUE(parser.CheckDirectory("/tmp/ok"));
}

}  // namespace

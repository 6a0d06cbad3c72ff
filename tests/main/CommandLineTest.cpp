// Runs the built ferrand with command lines that it must reject or accept and checks
// what it prints on standard error, its exit code and the first lines of its log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "support/ProcessRunner.h"
#include "support/TempDir.h"

namespace {

using Dap::Test::RunProcess;
using Dap::Test::Stdio;
using Dap::Test::TempDir;

// A process's exit status keeps only its low eight bits, so an exit with -1 reaches the test as
// 255.
constexpr int REJECTED = 255;  // -1 as the shell sees it

// One row of the table: name is the instance's name, errors the exact standard error expected
// (empty when nothing may be printed) and exitCode the expected exit code.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    std::string errors;
    int exitCode;
};

// Lets gtest print a failing row by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const CommandLineCase& c)
{
    return out << c.name;
}

// The texts are compared byte for byte, so the space before " ." and the trailing newline matter.
const std::string PORT_ERROR = "ERROR: Port error, port range is 0-65535.\n";
const std::string LOG_SIZE_ERROR = "ERROR: log size is invalid!\n";
const std::string TTD_ERROR = "ERROR: TTD valid values are 0 or 1 .\n";
const std::string TTD_SIZE_ERROR = "ERROR: ttd size is invalid!\n";
const std::string TYPE_ERROR = "ERROR: debugger type error, debugger type must be gdb/lldb or lldbapi !\n";
const std::string PATH_ERROR = "ERROR: log path has illegal characters or is created failed.\n";

// Only the first failing option is reported (FirstFailureOnly). Some rejections print nothing at
// all (PortWithoutDebuggerType, LinkWithoutPort). An option name inside another argument's value
// still counts: EarlierPrefixWins expects the port error from a --loglevel argument. A leading "x"
// (PrefixInsideArgument) and a trailing "x" on --ttd (AllOptions) are both accepted.
const CommandLineCase CASES[] = {
    {"NoArguments", {}, "ERROR: Startup parameter count is not enough.\n", REJECTED},
    {"UnknownOption", {"--verbose"}, "ERROR: --verbose has not been supported.\n", REJECTED},
    {"PortNotANumber", {"--port=abc"}, PORT_ERROR, REJECTED},
    {"PortTooLarge", {"--port=65536", "--debuggertype=lldbapi"}, PORT_ERROR, REJECTED},
    {"PortNegative", {"--port=-1"}, PORT_ERROR, REJECTED},
    {"PortBeyondInt", {"--port=99999999999"}, PORT_ERROR, REJECTED},
    {"DebuggerTypeGdb", {"--debuggertype=gdb"}, TYPE_ERROR, REJECTED},
    {"DebuggerTypeCase", {"--debuggertype=LLDBAPI"}, TYPE_ERROR, REJECTED},
    {"LogSizeZero", {"--logsize=0"}, LOG_SIZE_ERROR, REJECTED},
    {"LogSizeMinusZero", {"--logsize=-0"}, LOG_SIZE_ERROR, REJECTED},
    {"LogSizePlus", {"--logsize=+5"}, LOG_SIZE_ERROR, REJECTED},
    {"LogSizeBlank", {"--logsize= 5"}, LOG_SIZE_ERROR, REJECTED},
    {"LogSizeBeyondInt", {"--logsize=2147483648"}, LOG_SIZE_ERROR, REJECTED},
    {"TtdTwo", {"--ttd=2"}, TTD_ERROR, REJECTED},
    {"TtdWord", {"--ttd=on"}, TTD_ERROR, REJECTED},
    {"TtdSizeZero", {"--ttdsize=0"}, TTD_SIZE_ERROR, REJECTED},
    {"TtdSizeNegative", {"--ttdsize=-512"}, TTD_SIZE_ERROR, REJECTED},
    {"TtdSizeWord", {"--ttdsize=1G"}, TTD_SIZE_ERROR, REJECTED},
    {"TtdSizeBeyondInt", {"--ttdsize=2147483648"}, TTD_SIZE_ERROR, REJECTED},
    {"LogPathTooLong", {"--logpath=/tmp/" + std::string(300, 'a')}, "ERROR: log path is too long!\n", REJECTED},
    {"LogPathIllegal", {"--logpath=/tmp/a*b"}, PATH_ERROR, REJECTED},
    {"LogPathQuote", {"--logpath=/tmp/a\"b"}, PATH_ERROR, REJECTED},
    {"LogPathUnreachable", {"--logpath=no-such-dir/below"}, PATH_ERROR, REJECTED},
    {"FirstFailureOnly", {"--ttd=5", "--port=abc"}, TTD_ERROR, REJECTED},
    {"PortWithoutDebuggerType", {"--port=4711"}, "", REJECTED},
    {"LinkWithoutPort", {"--link=socket", "--debuggertype=lldbapi"}, "", REJECTED},
    {"Console", {"--debuggertype=lldbapi"}, "", 0},
    {"AllOptions", {"--debuggertype=lldbapi", "--loglevel=ERROR", "--logsize=4097", "--ttd=1x", "--link=std"}, "", 0},
    {"PrefixInsideArgument", {"x--ttd=1", "--debuggertype=lldbapi"}, "", 0},
    {"TtdAndItsSize", {"--ttd=1", "--ttdsize=64", "--debuggertype=lldbapi"}, "", 0},
    {"EarlierPrefixWins", {"--loglevel=--port=abc", "--debuggertype=lldbapi"}, PORT_ERROR, REJECTED},
};

// Each row of CASES becomes one instance through INSTANTIATE_TEST_SUITE_P below.
class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, PrintsItsErrorAndExits)
{
    // Rows without --logpath log into the working directory, so each run gets a fresh one.
    TempDir cwd;
    auto result = RunProcess(FERRAND_BIN, GetParam().args, cwd.Path(), Stdio::CLOSED_PIPES);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.errors, GetParam().errors);
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    // Standard output must stay empty for every row, accepted ones included.
    EXPECT_EQ(result.output, "");
}

// gtest needs each instance name to be unique and made of letters, digits and underscores, so
// every row's name must be too.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineTest, testing::ValuesIn(CASES),
    [](const auto& info) { return std::string(info.param.name); });

// The log files of a directory, each as its lines.
std::vector<std::vector<std::string>> ReadLogs(const std::string& dir)
{
    std::vector<std::vector<std::string>> logs;
    // The whole file name must match: 14 digits and the number 1, which is only a run's first log
    // file.
    const std::regex name("ferrand_[0-9]{14}_1\\.log");
    // The directory order is unspecified, so callers index logs[0] only after asserting that there
    // is exactly one log.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!std::regex_match(entry.path().filename().string(), name)) {
            continue;
        }
        std::ifstream in(entry.path());
        std::vector<std::string> lines;
        // getline drops each newline, and a last line without one is still kept.
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        logs.push_back(lines);
    }
    return logs;
}

// Returns the text after the first ") | " (4 characters). For "x (y) | hello" it gives "hello". A
// line without the separator gives "", which fails any comparison with an expected message.
std::string MessageOf(const std::string& line)
{
    size_t end = line.find(") | ");
    return end == std::string::npos ? "" : line.substr(end + 4);
}

// With no channel option the channel is std, and its line comes before the debugger's.
TEST(CommandLineLogTest, ConsoleModeLogsChannelAndDebuggerFirst)
{
    TempDir cwd;
    auto result = RunProcess(FERRAND_BIN, {"--debuggertype=lldbapi"}, cwd.Path(), Stdio::CLOSED_PIPES);
    ASSERT_EQ(result.exitCode, 0);
    auto logs = ReadLogs(cwd.Path());
    ASSERT_EQ(logs.size(), 1U);
    ASSERT_GE(logs[0].size(), 2U);
    EXPECT_EQ(MessageOf(logs[0][0]), "current channel type is std.");
    EXPECT_EQ(MessageOf(logs[0][1]), "current debugger is lldbapi.");
}

TEST(CommandLineLogTest, PortWithoutDebuggerTypeLogsTheFailure)
{
    TempDir cwd;
    // The exit code is not checked here; the log must hold exactly the channel line and the
    // failure.
    RunProcess(FERRAND_BIN, {"--port=4711"}, cwd.Path());
    auto logs = ReadLogs(cwd.Path());
    ASSERT_EQ(logs.size(), 1U);
    ASSERT_EQ(logs[0].size(), 2U);
    EXPECT_EQ(MessageOf(logs[0][0]), "current channel type is socket.");
    EXPECT_EQ(MessageOf(logs[0][1]), "Ferrand parameters parse failed, return directly.");
}

TEST(CommandLineLogTest, LogPathBeforeARejectedArgumentStaysInEffect)
{
    TempDir cwd;
    // Two levels that do not exist yet; the run has to create both for the read below to find a
    // log.
    std::string logDir = cwd.File("logs/deeper");
    RunProcess(FERRAND_BIN, {"--logpath=" + logDir, "--bogus", "--logpath=" + cwd.File("other")},
        cwd.Path());
    auto logs = ReadLogs(logDir);
    ASSERT_EQ(logs.size(), 1U);
    ASSERT_EQ(logs[0].size(), 1U);
    EXPECT_EQ(MessageOf(logs[0][0]), "Ferrand parameters parse failed, return directly.");
    // The later --logpath, after the rejected argument, is never applied.
    EXPECT_FALSE(std::filesystem::exists(cwd.File("other")));
    EXPECT_TRUE(ReadLogs(cwd.Path()).empty());
}

TEST(CommandLineLogTest, LogLevelErrorDropsInfoLinesButCreatesTheFile)
{
    TempDir cwd;
    auto result = RunProcess(FERRAND_BIN, {"--loglevel=ERROR", "--debuggertype=lldbapi"}, cwd.Path(),
        Stdio::CLOSED_PIPES);
    ASSERT_EQ(result.exitCode, 0);
    auto logs = ReadLogs(cwd.Path());
    ASSERT_EQ(logs.size(), 1U);
    // The file exists but is empty: both opening lines seen at the default level are dropped at
    // ERROR.
    EXPECT_TRUE(logs[0].empty());
}

// /dev/null is neither a terminal nor a pipe: the adapter says so and ends instead of
// waiting for a client that can never write.
TEST(CommandLineLogTest, ConsoleThatCannotCarryDapEndsWithAnError)
{
    TempDir cwd;
    auto result = RunProcess(FERRAND_BIN, {"--debuggertype=lldbapi"}, cwd.Path(), Stdio::DEV_NULL);
    EXPECT_EQ(result.signal, 0);
    // Any non-zero code passes; only a normal exit (signal 0) is required.
    EXPECT_NE(result.exitCode, 0);
    auto logs = ReadLogs(cwd.Path());
    ASSERT_EQ(logs.size(), 1U);
    bool loggedError = false;
    // Both the tag and the message must be on the same line.
    for (const std::string& line : logs[0]) {
        loggedError = loggedError || (line.find("[Error]") != std::string::npos &&
                                         line.find("Channel - std: Initialize stdin error.") != std::string::npos);
    }
    EXPECT_TRUE(loggedError);
}

}  // namespace

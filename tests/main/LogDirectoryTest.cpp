// The built ferrand and its log directory: a second run that cleans the directory while
// a first one still logs there, a file of another user at the log's name, and a log
// path where no log can be written; and the bound on one run's own files.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/DapClient.h"
#include "support/ProcessRunner.h"
#include "support/TempDir.h"

namespace {

using Dap::Test::DapClient;
using Dap::Test::RunProcess;
using Dap::Test::Stdio;
using Dap::Test::TempDir;

const char* const SETPRIV = "/usr/bin/setpriv";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The paths in dir whose names match pattern.
std::vector<std::string> FilesIn(const std::string& dir, const std::string& pattern)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (std::regex_match(entry.path().filename().string(), std::regex(pattern))) {
            paths.push_back(entry.path().string());
        }
    }
    return paths;
}

std::vector<std::string> RunLogsIn(const std::string& dir)
{
    return FilesIn(dir, "ferrand_[0-9]{14}_1\\.log");
}

// The names of the logs of an earlier run, but for the number and ".log".
const std::string OLD_RUN_LOG = "ferrand_20200101000000_";

// The lines of text that contain part.
std::vector<std::string> LinesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(part) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

uid_t OtherUser()
{
    const passwd* nobody = getpwnam("nobody");
    return nobody != nullptr ? nobody->pw_uid : 65534;
}

// Why this machine cannot make files of another user or run ferrand as one; empty when it can.
std::string WhyNoOtherUser(bool toRunAs)
{
    if (geteuid() != 0) {
        return "files and processes of another user need root; this test runs as uid " + std::to_string(geteuid());
    }
    if (toRunAs && (access(SETPRIV, X_OK) != 0 || getpwnam("nobody") == nullptr)) {
        return std::string("running as another user needs ") + SETPRIV + " and the user nobody";
    }
    return "";
}

std::string ClockStamp(time_t time)
{
    tm local {};
    localtime_r(&time, &local);
    char text[16];
    strftime(text, sizeof(text), "%Y%m%d%H%M%S", &local);
    return text;
}

TEST(LogDirectoryTest, SecondRunKeepsTheLiveLogOfTheFirst)
{
    TempDir logs;
    DapClient first;
    ASSERT_TRUE(first.Start(FERRAND_BIN, {"--debuggertype=lldbapi", "--logpath=" + logs.Path()}));
    ASSERT_TRUE(first.Call("initialize", {{"adapterID", "ferrand-test"}}));
    const std::vector<std::string> firstLog = RunLogsIn(logs.Path());
    ASSERT_EQ(firstLog.size(), 1U);
    // 500 younger logs make the first run's log the oldest of the surplus.
    for (int i = 2; i < 502; ++i) {
        std::ofstream(logs.File(OLD_RUN_LOG + std::to_string(i) + ".log")) << "younger\n";
    }
    // The second run's log takes the next second's name, not the first run's.
    struct stat firstInfo {};
    ASSERT_EQ(stat(firstLog[0].c_str(), &firstInfo), 0);
    while (time(nullptr) <= firstInfo.st_mtim.tv_sec) {
        usleep(10000);
    }

    auto second = RunProcess(FERRAND_BIN, {"--debuggertype=lldbapi", "--logpath=" + logs.Path()}, logs.Path(),
        Stdio::CLOSED_PIPES);
    EXPECT_EQ(second.exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(firstLog[0])) << "the clean-up deleted a live log";
    EXPECT_EQ(RunLogsIn(logs.Path()).size(), 2U);
    EXPECT_EQ(FilesIn(logs.Path(), OLD_RUN_LOG + "[0-9]+\\.log").size(), 499U) << "the surplus was not cleaned";
    ASSERT_TRUE(first.Call("threads"));
    EXPECT_EQ(LinesWith(ReadFile(firstLog[0]), "request = threads").size(), 1U);
}

// Without a log path the logs go to the working directory, often the user's project: the
// clean-up there deletes only logs, never a file of the user's whose name merely begins
// with "ferrand" and ends with "log", however old it is.
TEST(LogDirectoryTest, CleanUpInTheWorkingDirectoryLeavesTheUsersFiles)
{
    TempDir project;
    const std::vector<std::string> users = {"ferrand-notes.changelog", "ferrand_catalog", "ferrand.log",
        "ferrand_20200101000000.dmp"};
    for (const std::string& name : users) {
        std::ofstream(project.File(name)) << "the user's\n";
    }
    // The user's files are older than every log, so they would be the first to go.
    usleep(50000);
    for (int i = 1; i <= 500; ++i) {
        std::ofstream(project.File(OLD_RUN_LOG + std::to_string(i) + ".log")) << "old run\n";
    }
    auto run = RunProcess(FERRAND_BIN, {"--debuggertype=lldbapi"}, project.Path(), Stdio::CLOSED_PIPES);
    EXPECT_EQ(run.exitCode, 0);
    for (const std::string& name : users) {
        EXPECT_EQ(ReadFile(project.File(name)), "the user's\n") << name;
    }
    // One log of the earlier run went, the oldest (which one of those made in one tick of
    // the clock is open), for the run's own log.
    EXPECT_EQ(FilesIn(project.Path(), OLD_RUN_LOG + "[0-9]+\\.log").size(), 499U) << "the surplus was not cleaned";
    EXPECT_EQ(FilesIn(project.Path(), "ferrand_[0-9]{14}_[0-9]+\\.log").size(), 500U);
}

// The number of each of the run's log files in dir, in ascending order.
std::vector<int> RunLogNumbersIn(const std::string& dir)
{
    std::vector<int> numbers;
    const std::regex name("ferrand_[0-9]{14}_([0-9]+)\\.log");
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::smatch match;
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, match, name)) {
            numbers.push_back(std::stoi(match[1]));
        }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// A run that logs 13 MB in files of 1 MiB keeps its newest 8 files: as each further one
// opens, its oldest goes.
TEST(LogDirectoryTest, RunKeepsItsNewestEightLogFiles)
{
    TempDir logs;
    DapClient client;
    ASSERT_TRUE(client.Start(FERRAND_BIN, {"--debuggertype=lldbapi", "--logpath=" + logs.Path(), "--logsize=1"}));
    ASSERT_TRUE(client.Call("initialize", {{"adapterID", "ferrand-test"}}));
    // Each is logged as it is read and again as the body of a request: about 120 KB.
    const std::string padding(60000, 'p');
    for (int i = 0; i < 110; ++i) {
        client.Request("threads", {{"padding", padding}});
    }
    ASSERT_TRUE(client.Call("threads"));
    const std::vector<int> numbers = RunLogNumbersIn(logs.Path());
    ASSERT_FALSE(numbers.empty());
    EXPECT_GE(numbers.back(), 12) << "the run logged less than it should";
    std::vector<int> newest;
    for (int number = numbers.back() - 7; number <= numbers.back(); ++number) {
        newest.push_back(number);
    }
    EXPECT_EQ(numbers, newest);
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(logs.Path())) {
        bytes += entry.file_size();
    }
    EXPECT_LE(bytes, 8U * ((1U << 20) + (128U << 10)));
}

TEST(LogDirectoryTest, LogOfAnotherUserAtTheNameIsNeverWrittenInto)
{
    const std::string why = WhyNoOtherUser(false);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    TempDir logs;
    // A file anyone may write, of the user nobody, at every name the run may take in
    // the next five minutes.
    std::vector<std::string> planted;
    const time_t now = time(nullptr);
    for (time_t second = now - 1; second < now + 300; ++second) {
        planted.push_back(logs.File("ferrand_" + ClockStamp(second) + "_1.log"));
        std::ofstream(planted.back()) << "planted\n";
        ASSERT_EQ(chown(planted.back().c_str(), OtherUser(), OtherUser()), 0);
        ASSERT_EQ(chmod(planted.back().c_str(), 0666), 0);
    }
    auto run = RunProcess(FERRAND_BIN, {"--debuggertype=lldbapi", "--logpath=" + logs.Path()}, logs.Path(),
        Stdio::CLOSED_PIPES);
    EXPECT_EQ(run.exitCode, 0);
    for (const std::string& path : planted) {
        ASSERT_EQ(ReadFile(path), "planted\n") << path;
    }
    const auto refusals = LinesWith(run.errors, "no log will be written");
    ASSERT_EQ(refusals.size(), 1U) << run.errors;
    EXPECT_TRUE(std::regex_match(refusals[0],
        std::regex("ferrand: the log file .*/ferrand_[0-9]{14}_1\\.log is not a file of this user, no log will be written\\.")))
        << refusals[0];
}

struct UnwritableCase {
    const char* name;
    bool asOtherUser;  // root may write into any directory
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const UnwritableCase& c)
{
    return out << c.name;
}

class UnwritableLogPathTest : public testing::TestWithParam<UnwritableCase> {};

// The run goes on without a log, and says so once.
TEST_P(UnwritableLogPathTest, SaysOnceThatNoLogWillBeWritten)
{
    const UnwritableCase& c = GetParam();
    TempDir cwd;
    std::string logPath = cwd.File("logs");
    std::vector<std::string> command = {FERRAND_BIN, "--debuggertype=lldbapi", "--logpath=" + logPath};
    if (c.asOtherUser) {
        const std::string why = WhyNoOtherUser(true);
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        // The other user may look into the directories but not write there.
        ASSERT_EQ(chmod(cwd.Path().c_str(), 0755), 0);
        ASSERT_EQ(mkdir(logPath.c_str(), 0755), 0);
        command.insert(command.begin(), {SETPRIV, "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    } else {
        std::ofstream(logPath) << "mine\n";
    }
    const std::string program = command.front();
    auto run = RunProcess(program, std::vector<std::string>(command.begin() + 1, command.end()), cwd.Path(),
        Stdio::CLOSED_PIPES);
    EXPECT_EQ(run.exitCode, 0);
    const auto lines = LinesWith(run.errors, "no log will be written");
    ASSERT_EQ(lines.size(), 1U) << run.errors;
    const std::string name = "ferrand: the log file " + logPath + "/./ferrand_";
    EXPECT_EQ(lines[0].substr(0, name.size()), name);
    EXPECT_NE(lines[0].find(std::string("_1.log ") + c.reason + ", no log will be written."), std::string::npos)
        << lines[0];
    if (!c.asOtherUser) {
        EXPECT_EQ(ReadFile(logPath), "mine\n");
    }
}

const UnwritableCase UNWRITABLE[] = {
    {"AFile", false, "cannot be opened (Not a directory)"},
    {"ADirectoryOfAnotherUser", true, "cannot be opened (Permission denied)"},
};

INSTANTIATE_TEST_SUITE_P(Table, UnwritableLogPathTest, testing::ValuesIn(UNWRITABLE),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

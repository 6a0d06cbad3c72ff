// The built ferrand and its log directory: a second run that cleans the directory while
// a first one still logs there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

TEST(LogDirectoryTest, SecondRunKeepsTheLiveLogOfTheFirst)
{
    TempDir logs;
    DapClient first;
    ASSERT_TRUE(first.Start(FERRAND_BIN, {"--debuggertype=lldbapi", "--logpath=" + logs.Path()}));
    ASSERT_TRUE(first.Call("initialize", {{"adapterID", "ferrand-test"}}));
    const std::vector<std::string> firstLog = RunLogsIn(logs.Path());
    ASSERT_EQ(firstLog.size(), 1U);
    // 500 younger logs make the first run's log the oldest of the surplus.
    for (int i = 0; i < 500; ++i) {
        std::ofstream(logs.File("ferrand_younger_" + std::to_string(i) + ".log")) << "younger\n";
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
    EXPECT_EQ(FilesIn(logs.Path(), "ferrand_younger_[0-9]+\\.log").size(), 499U) << "the surplus was not cleaned";
    ASSERT_TRUE(first.Call("threads"));
    EXPECT_EQ(LinesWith(ReadFile(firstLog[0]), "request = threads").size(), 1U);
}

}  // namespace

/*
 * Tests DumpUtils, the crash reporter: the name of the report file, and what an installed handler
 * leaves behind when a fatal signal arrives. The crash tests run as gtest death tests, so SIGSEGV
 * is raised in a child process and the parent then inspects the directory. Three crash cases are
 * covered: a normal crash leaves one owner-only report with the signal and a backtrace, a report
 * name already held by another user's file is left alone, and no report is written while a tracer
 * is attached. SetDumpPath returns the DumpUtils itself, so the directory is set and the handler
 * installed in one chain.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/DumpUtils.h"
#include "support/TempDir.h"

namespace {

using Dap::DumpUtils;
using Dap::Test::TempDir;

// Collects the reports in dir: files named "ferrand_", fourteen digits and ".dmp". Other files are
// ignored.
std::vector<std::string> ReportsIn(const std::string& dir)
{
    std::vector<std::string> reports;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (std::regex_match(entry.path().filename().string(), std::regex("ferrand_[0-9]{14}\\.dmp"))) {
            reports.push_back(entry.path().string());
        }
    }
    return reports;
}

// The path must be set before the handler is installed; the raised SIGSEGV then runs the handler
// in the death-test child.
void CrashWithReportInto(const std::string& dir)
{
    DumpUtils::GetInstance().SetDumpPath(dir).InstallCrashHandler();
    raise(SIGSEGV);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file anyone may write, of the user nobody, waits at the report's name.
void CrashOverAReportOfAnotherUser(const std::string& dir)
{
    // The report name is taken before the handler is installed, so the planted file sits exactly
    // where the handler will write.
    DumpUtils& dumps = DumpUtils::GetInstance().SetDumpPath(dir);
    const std::string path = dumps.GetDumpPath();
    std::ofstream(path) << "planted\n";
    const passwd* nobody = getpwnam("nobody");
    // Uses 65534 when no "nobody" entry exists.
    const uid_t other = nobody != nullptr ? nobody->pw_uid : 65534;
    // Changing the owner needs root. On failure the child exits with status 2 instead of dying by
    // SIGSEGV, so the death test fails.
    if (chown(path.c_str(), other, other) != 0 || chmod(path.c_str(), 0666) != 0) {
        _exit(2);
    }
    dumps.InstallCrashHandler();
    raise(SIGSEGV);
}

TEST(DumpUtilsTest, PathIsTheDirectoryAndTheStartTime)
{
    TempDir dir;
    DumpUtils dumps;
    // The name is the directory with "ferrand_", fourteen digits and ".dmp" after it, and the
    // directory is joined as given, trailing slash included.
    std::string path = dumps.SetDumpPath(dir.Path() + "/").GetDumpPath();
    EXPECT_TRUE(std::regex_match(path, std::regex(dir.Path() + "/ferrand_[0-9]{14}\\.dmp"))) << path;
    // A directory that does not exist yields the bare file name with no directory in front.
    std::string bare = DumpUtils().SetDumpPath(dir.File("missing")).GetDumpPath();
    EXPECT_TRUE(std::regex_match(bare, std::regex("ferrand_[0-9]{14}\\.dmp"))) << bare;
    EXPECT_TRUE(std::regex_match(DumpUtils().GetDumpPath(), std::regex("ferrand_[0-9]{14}\\.dmp")));
}

TEST(DumpUtilsDeathTest, FatalSignalLeavesAPrivateReport)
{
    TempDir dir;
    // The handler lets the process still end by SIGSEGV after writing its report, which is what
    // the death test expects.
    EXPECT_EXIT(CrashWithReportInto(dir.Path() + "/"), testing::KilledBySignal(SIGSEGV), "");
    auto reports = ReportsIn(dir.Path());
    ASSERT_EQ(reports.size(), 1U);
    struct stat info {};
    ASSERT_EQ(stat(reports[0].c_str(), &info), 0);
    // The report is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    const std::string text = ReadFile(reports[0]);
    // 11 is the number of SIGSEGV on Linux.
    EXPECT_NE(text.find("signal: 11\n"), std::string::npos) << text;
    EXPECT_NE(text.find("backtrace:\n"), std::string::npos);
}

TEST(DumpUtilsDeathTest, ReportOfAnotherUserIsLeftUntouched)
{
    // Making a file owned by another user needs root, so other users skip the test.
    if (geteuid() != 0) {
        GTEST_SKIP() << "a file of another user needs root to make; this test runs as uid " << geteuid();
    }
    TempDir dir;
    EXPECT_EXIT(CrashOverAReportOfAnotherUser(dir.Path() + "/"), testing::KilledBySignal(SIGSEGV),
        "ferrand: the crash report .*ferrand_[0-9]+\\.dmp is not a file of this user, no report written\\.");
    auto reports = ReportsIn(dir.Path());
    ASSERT_EQ(reports.size(), 1U);
    // The planted file keeps its content and no second report appears.
    EXPECT_EQ(ReadFile(reports[0]), "planted\n");
}

TEST(DumpUtilsDeathTest, NoReportWhileADebuggerIsAttached)
{
    TempDir dir;
    // The child asks to be traced and stops itself, so the parent is its tracer before the crash
    // handler is installed.
    pid_t child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        CrashWithReportInto(dir.Path() + "/");
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // Act as the debugger: hand every signal on to the child until it has ended.
    while (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
        // The child's own SIGSTOP is swallowed so it simply resumes; any other signal, SIGSEGV
        // included, is passed on. The loop ends once waitpid no longer reports a stop.
        int signal = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(signal)));
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // With a tracer attached the child still dies by SIGSEGV, but it leaves no report.
    EXPECT_TRUE(ReportsIn(dir.Path()).empty());
}

}  // namespace

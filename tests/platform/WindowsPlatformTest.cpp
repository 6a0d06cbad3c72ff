/*
 * Checks WindowsPlatform on this POSIX host. InterruptProcess should send SIGTRAP to a single
 * child and return -1 for pid 0, -1, a negative group and a pid that does not exist.
 * GetRandomNumber should vary, GetPlatformString should be empty, and no debugger should be
 * detected under the test runner.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <set>

#include "platform/DebuggerPresence.h"
#include "platform/WindowsPlatform.h"

namespace {

TEST(WindowsPlatformTest, InterruptSendsABreakToThatProcessOnly)
{
    // The child waits in pause until a signal arrives; SIGTRAP's default action ends it, so
    // waitpid reports it killed by SIGTRAP.
    pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    std::unique_ptr<Platform> platform = std::make_unique<WindowsPlatform>();
    EXPECT_EQ(platform->InterruptProcess(child), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTRAP);
}

TEST(WindowsPlatformTest, InterruptRefusesProcessGroupsAndMissingProcesses)
{
    WindowsPlatform platform;
    // Passed to kill, 0 and negative values would address process groups rather than one process.
    for (int32_t pid : {0, -1, -getpid(), 0x7ffffff0}) {
        EXPECT_EQ(platform.InterruptProcess(pid), -1) << pid;
    }
}

TEST(WindowsPlatformTest, RandomNumbersVaryAndPlatformTextIsEmpty)
{
    WindowsPlatform platform;
    std::set<uint32_t> values;
    for (int i = 0; i < 16; ++i) {
        values.insert(platform.GetRandomNumber());
    }
    EXPECT_GT(values.size(), 8U);
    EXPECT_EQ(platform.GetPlatformString(), "");
}

TEST(DebuggerPresenceTest, NoTracerUnderTheTestRunner)
{
    EXPECT_FALSE(Dap::IsDebuggerPresent());
}

}  // namespace

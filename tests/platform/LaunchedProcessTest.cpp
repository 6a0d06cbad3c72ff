// The launched program is held by its process, not by its number: a kill reaches the
// process held last, and never one that has ended.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/LaunchedProcess.h"

namespace {

pid_t StartIdleChild()
{
    pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    return child;
}

// How the child ended: the signal that killed it, or 0 when it still runs.
int EndingSignal(pid_t child)
{
    int status = 0;
    return waitpid(child, &status, WNOHANG) == child && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

void KillAndReap(pid_t child)
{
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(LaunchedProcessTest, KillEndsTheProcessHeldLast)
{
    const pid_t first = StartIdleChild();
    const pid_t second = StartIdleChild();
    ASSERT_TRUE(Dap::HoldLaunchedProcess(first));
    ASSERT_TRUE(Dap::HoldLaunchedProcess(second));
    EXPECT_TRUE(Dap::KillLaunchedProcess());
    int status = 0;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(EndingSignal(first), 0) << "a process held before was killed";
    KillAndReap(first);
}

TEST(LaunchedProcessTest, AProcessThatHasEndedIsNotSignalled)
{
    const pid_t child = StartIdleChild();
    ASSERT_TRUE(Dap::HoldLaunchedProcess(child));
    KillAndReap(child);
    EXPECT_FALSE(Dap::KillLaunchedProcess());
    EXPECT_FALSE(Dap::HoldLaunchedProcess(child));
    EXPECT_FALSE(Dap::KillLaunchedProcess());
}

}  // namespace

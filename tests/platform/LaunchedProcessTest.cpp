// The launched program is held by its process, not by its number, and only a program
// that the adapter's debugger started is held: a kill reaches the program held last,
// never one that has ended, one let go, or one that something else started.
#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "platform/LaunchedProcess.h"
#include "support/ProcessWatch.h"

namespace {

// A program as a debugger's server starts one, and the server itself: the server forks
// the program, which asks to be traced by it from its start, and waits for its end.
struct Started {
    pid_t server = -1;
    pid_t program = -1;
};

// The program says its pid once it is traced.
[[noreturn]] void Serve(int report, bool traced)
{
    const pid_t program = fork();
    if (program == 0) {
        if (traced) {
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        }
        const pid_t self = getpid();
        (void)!write(report, &self, sizeof(self));
        pause();
        _exit(0);
    }
    while (waitpid(program, nullptr, 0) < 0 && errno == EINTR) {
    }
    _exit(0);
}

bool Runs(pid_t pid)
{
    return !Dap::Test::WaitProcessEnd(pid, std::chrono::milliseconds(0));
}

class LaunchedProcessTest : public testing::Test {
protected:
    ~LaunchedProcessTest() override
    {
        Dap::ReleaseLaunchedProcess();
        for (const Started& one : started) {
            kill(one.program, SIGKILL);
            waitpid(one.server, nullptr, 0);
        }
    }

    // depth 1: the server is a child of this process, as LLDB's server is the adapter's;
    // depth 2: the server is a grandchild.
    Started Start(int depth, bool traced)
    {
        int pipe[2];
        if (::pipe(pipe) != 0) {
            return {};
        }
        Started one;
        one.server = fork();
        if (one.server == 0) {
            if (depth > 1 && fork() != 0) {
                while (wait(nullptr) > 0) {
                }
                _exit(0);
            }
            Serve(pipe[1], traced);
        }
        (void)!read(pipe[0], &one.program, sizeof(one.program));
        close(pipe[0]);
        close(pipe[1]);
        started.push_back(one);
        return one;
    }

    Started StartLaunched() { return Start(1, true); }

    std::vector<Started> started;
};

TEST_F(LaunchedProcessTest, KillEndsTheProgramHeldLast)
{
    const Started first = StartLaunched();
    const Started second = StartLaunched();
    ASSERT_TRUE(Dap::HoldLaunchedProcess(first.program));
    ASSERT_TRUE(Dap::HoldLaunchedProcess(second.program));
    EXPECT_TRUE(Dap::KillLaunchedProcess());
    EXPECT_TRUE(Dap::Test::WaitProcessEnd(second.program));
    EXPECT_TRUE(Runs(first.program)) << "a program held before was killed";
}

TEST_F(LaunchedProcessTest, AProgramThatHasEndedIsNotSignalled)
{
    const Started started = StartLaunched();
    ASSERT_TRUE(Dap::HoldLaunchedProcess(started.program));
    kill(started.program, SIGKILL);
    ASSERT_TRUE(Dap::Test::WaitProcessEnd(started.program));
    waitpid(started.server, nullptr, 0);
    EXPECT_FALSE(Dap::KillLaunchedProcess());
    EXPECT_FALSE(Dap::HoldLaunchedProcess(started.program));
    EXPECT_FALSE(Dap::KillLaunchedProcess());
}

TEST_F(LaunchedProcessTest, AProgramLetGoIsNotKilled)
{
    const Started started = StartLaunched();
    ASSERT_TRUE(Dap::HoldLaunchedProcess(started.program));
    Dap::ReleaseLaunchedProcess();
    EXPECT_FALSE(Dap::KillLaunchedProcess());
    EXPECT_TRUE(Runs(started.program));
}

struct StartCase {
    const char* name;
    int depth;
    bool traced;
    bool held;
};

std::ostream& operator<<(std::ostream& out, const StartCase& c)
{
    return out << c.name;
}

class HeldProgramTest : public LaunchedProcessTest, public testing::WithParamInterface<StartCase> {};

// A program that is not held also ends the hold of the one held before.
TEST_P(HeldProgramTest, OnlyAProgramThatOurDebuggerStartedIsHeld)
{
    const StartCase& c = GetParam();
    const Started before = StartLaunched();
    ASSERT_TRUE(Dap::HoldLaunchedProcess(before.program));
    const Started started = Start(c.depth, c.traced);
    EXPECT_EQ(Dap::HoldLaunchedProcess(started.program), c.held);
    EXPECT_EQ(Dap::KillLaunchedProcess(), c.held);
    EXPECT_EQ(Dap::Test::WaitProcessEnd(started.program, std::chrono::seconds(c.held ? 30 : 0)), c.held);
    EXPECT_TRUE(Runs(before.program));
}

INSTANTIATE_TEST_SUITE_P(Table, HeldProgramTest,
    testing::Values(StartCase{"TracedByItsParentOurChild", 1, true, true},
        // As a process that a debugger attached to: its parent does not trace it.
        StartCase{"NotTracedByItsParent", 1, false, false},
        // As a program that another debugger started.
        StartCase{"TracedByItsParentNotOurChild", 2, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

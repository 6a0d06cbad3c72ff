// Process channels on a loop thread of their own with real children: standard input
// and output, standard error to the error handler, and children that cannot start.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "channel/ChannelProcess.h"
#include "channel/ChannelThread.h"
#include "channel/TransportTestKit.h"

namespace {

using namespace Dap;
using namespace Dap::TransportTest;

// Whether the child pid has been reaped (by anyone) within a generous time; a zombie
// that nobody waits for stays a child of this process for good.
bool WaitUntilReaped(pid_t pid)
{
    for (int i = 0; i < 3000; ++i) {
        siginfo_t info {};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

class ChannelProcessTest : public testing::Test {
protected:
    // Connects the channel on its loop thread; the loop ends when the child's outputs do.
    bool Run(const std::shared_ptr<ChannelProcess>& channel)
    {
        channel->SetHandler(output);
        thread = CreateChannelThread(channel);
        return thread->Start();
    }

    void TearDown() override
    {
        if (thread) {
            EXPECT_TRUE(WaitForLoopClosed(thread->GetLoopId()));
        }
    }

    std::shared_ptr<ChannelRecorder> output = std::make_shared<ChannelRecorder>();
    std::shared_ptr<ChannelRecorder> errors = std::make_shared<ChannelRecorder>();
    std::shared_ptr<ChannelThread> thread;
};

TEST_F(ChannelProcessTest, ChildEchoesWhatIsSent)
{
    const std::string text(100000, 'e');
    auto channel = CreateChannelProcess("/usr/bin/head", {"head", "-c", std::to_string(text.size())});
    ASSERT_TRUE(Run(channel));
    EXPECT_GT(channel->GetChildProcessId(), 0);
    channel->Send(text);
    ASSERT_TRUE(output->WaitForClose());
    EXPECT_EQ(output->data, text);
    EXPECT_EQ(output->closes, 1);
    EXPECT_TRUE(output->errors.empty());
    EXPECT_EQ(channel->GetChildProcessId(), -1);
}

TEST_F(ChannelProcessTest, StandardErrorReachesOnlyTheErrorHandler)
{
    auto channel = CreateChannelProcess("/bin/sh", {"sh", "-c", "printf out; printf err >&2"});
    channel->SetErrorHandler(errors);
    ASSERT_TRUE(Run(channel));
    ASSERT_TRUE(output->WaitForClose());
    EXPECT_EQ(output->data, "out");
    EXPECT_EQ(errors->data, "err");
    EXPECT_EQ(errors->closes, 0);
}

TEST_F(ChannelProcessTest, StandardErrorWithoutErrorHandlerIsDropped)
{
    auto channel = CreateChannelProcess("/bin/sh", {"sh", "-c", "printf err >&2"});
    ASSERT_TRUE(Run(channel));
    ASSERT_TRUE(output->WaitForClose());
    EXPECT_EQ(output->data, "");
    EXPECT_TRUE(output->errors.empty());
}

TEST_F(ChannelProcessTest, OutputIsWholeWhateverPipeEndsFirst)
{
    // Standard error ends long before the last output is written.
    auto channel = CreateChannelProcess("/bin/sh", {"sh", "-c", "exec 2>&-; sleep 0.2; head -c 300000 /dev/zero"});
    ASSERT_TRUE(Run(channel));
    ASSERT_TRUE(output->WaitForClose());
    EXPECT_EQ(output->data, std::string(300000, '\0'));
}

// The child closes both outputs, which closes the channel, and ends only when the
// channel's close has ended its input in turn.
TEST_F(ChannelProcessTest, ChildThatEndsAfterItsOutputsIsReaped)
{
    // The child closes its outputs only once the test has its pid: the channel forgets
    // the pid when it closes.
    auto channel = CreateChannelProcess("/bin/sh", {"sh", "-c", "read go; exec >&- 2>&-; read line; exit 0"});
    ASSERT_TRUE(Run(channel));
    const int pid = channel->GetChildProcessId();
    ASSERT_GT(pid, 0);
    channel->Send("go\n");
    ASSERT_TRUE(output->WaitForClose());
    EXPECT_TRUE(WaitUntilReaped(pid)) << "child " << pid << " was left a zombie";
}

TEST_F(ChannelProcessTest, EveryArgumentReachesTheChild)
{
    std::vector<std::string> args{"echo"};
    for (int i = 1; i <= 11; ++i) {
        args.push_back("a" + std::to_string(i));
    }
    ASSERT_TRUE(Run(CreateChannelProcess("/bin/echo", args)));
    ASSERT_TRUE(output->WaitForClose());
    EXPECT_EQ(output->data, "a1 a2 a3 a4 a5 a6 a7 a8 a9 a10 a11\n");
}

TEST_F(ChannelProcessTest, MachineInterfaceFactoryPassesQuietAndInterpreter)
{
    ASSERT_TRUE(Run(CreateMiChannelProcess("/bin/echo")));
    ASSERT_TRUE(output->WaitForClose());
    EXPECT_EQ(output->data, "-q -i mi\n");
}

TEST_F(ChannelProcessTest, ProgramThatCannotStartIsReported)
{
    auto channel = CreateChannelProcess("/no/such/program", {"program"});
    EXPECT_FALSE(Run(channel));
    EXPECT_TRUE(output->HasError(UV_ENOENT, "Channel - process: Create child process error."));
    EXPECT_FALSE(channel->IsConnected());
    EXPECT_EQ(output->closes, 0);
}

TEST_F(ChannelProcessTest, UnconnectedChannelRefusesWritesAndHasNoChild)
{
    auto channel = CreateChannelProcess("/bin/true", {"true"});
    channel->SetHandler(output);
    EXPECT_EQ(channel->GetChildProcessId(), -1);
    EXPECT_EQ(channel->WriteData("x"), -1);
    EXPECT_EQ(output->errors, (std::vector<std::pair<int, std::string>>{
        {-1, "ChannelProcess::GetChildProcessId failed, isConnected is false!"},
        {-1, "Channel - process: Not connect."}}));
}

TEST_F(ChannelProcessTest, EmptyDataIsReportedAndNotWritten)
{
    auto channel = CreateChannelProcess("/usr/bin/head", {"head", "-c", "1"});
    ASSERT_TRUE(Run(channel));
    // Empty data is reported without touching libuv, so the test thread may call it.
    EXPECT_EQ(channel->WriteData(""), 0);
    EXPECT_TRUE(output->HasError(128, "Channel - process: Data is empty!"));
    channel->Send("z");
    ASSERT_TRUE(output->WaitForClose());
    EXPECT_EQ(output->data, "z");
}

}  // namespace

// Ids, the loop registry, the channel thread's start and the console channel's
// refusals that need no console.
#include <gtest/gtest.h>

#include "channel/ChannelStd.h"
#include "channel/ChannelTestKit.h"
#include "channel/ChannelThread.h"
#include "channel/IdGenerator.h"

namespace {

using namespace Dap;
using namespace Dap::Test;

TEST(IdGeneratorTest, CountsFromZeroAndWrapsAfterTheLastId)
{
    IdGenerator fresh;
    EXPECT_EQ(NextId(fresh), 0);
    EXPECT_EQ(NextId(fresh), 1);
    IdGenerator nearEnd;
    // Set the counter to the last id the generator hands out: the call returns that value and the
    // next call starts again at 0.
    nearEnd.counter = 2113929214;
    EXPECT_EQ(NextId(nearEnd), 2113929214);
    EXPECT_EQ(NextId(nearEnd), 0);
    EXPECT_EQ(NextId(nearEnd), 1);
}

TEST(LoopManagerTest, RegistersOneLoopPerIdAndClosesIt)
{
    LoopManager& loops = LoopManager::GetInstance();
    // Id -1 maps to libuv's default loop instead of a loop of its own.
    EXPECT_EQ(loops.GetLoop(-1), uv_default_loop());
    int id = NextId(GetLoopIdGenerator());
    uv_loop_t* loop = loops.GetLoop(id);
    ASSERT_NE(loop, nullptr);
    // A second lookup of the same id returns the loop already registered, not a new one.
    EXPECT_EQ(loops.GetLoop(id), loop);
    // A handle left open is closed before the loop, so the close succeeds.
    uv_idle_t idle;
    uv_idle_init(loop, &idle);
    // Close succeeds even though the idle handle was never closed by the test, and it removes the
    // id from the registry.
    EXPECT_EQ(loops.Close(id), 0);
    EXPECT_FALSE(loops.HasLoop(id));
    // Stop and a second Close on an id that is no longer registered must be harmless; Close still
    // reports 0.
    loops.Stop(id);
    EXPECT_EQ(loops.Close(id), 0);
}

TEST(ChannelThreadTest, StartsOnceAndEndsWithTheChannel)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    auto channel = std::make_shared<SocketPairChannel>(fds[0]);
    auto handler = std::make_shared<RecordingHandler>();
    channel->SetHandler(handler);
    auto thread = CreateChannelThread(channel);
    EXPECT_EQ(channel->GetLoopId(), thread->GetLoopId());
    ASSERT_TRUE(thread->Start());
    // A second Start on a thread that is already running reports success too.
    EXPECT_TRUE(thread->Start());
    // Closing the peer ends the stream, which closes the channel and makes the thread free its
    // loop.
    close(fds[1]);
    ASSERT_TRUE(handler->WaitForClose());
    EXPECT_TRUE(WaitForLoopClosed(thread->GetLoopId()));
    EXPECT_FALSE(thread->IsRunning());
    // Stop after the thread has ended on its own still reports success.
    EXPECT_TRUE(thread->Stop());
}

TEST(ChannelThreadTest, ChannelThatCannotConnectFailsTheStartAndFreesTheLoop)
{
    // A descriptor that is not open cannot become a pipe.
    auto channel = std::make_shared<SocketPairChannel>(1 << 20);
    auto thread = CreateChannelThread(channel);
    // When the channel cannot connect, Start reports failure, yet the loop must still be closed.
    EXPECT_FALSE(thread->Start());
    EXPECT_TRUE(WaitForLoopClosed(thread->GetLoopId()));
    EXPECT_FALSE(channel->IsConnected());
    // Sending on a channel that never connected must return without effect.
    channel->Send("refused");
}

TEST(ChannelStdTest, RefusesToWriteBeforeConnecting)
{
    auto channel = CreateChannelStd(ChannelStd::MODE_BOTH);
    auto handler = std::make_shared<RecordingHandler>();
    channel->SetHandler(handler);
    EXPECT_EQ(channel->GetChannelType(), Channel::TYPE_STD);
    EXPECT_EQ(channel->GetMode(), ChannelStd::MODE_BOTH);
    // Before a connection, a write returns -1 and reports the error through the handler with the
    // text checked below.
    EXPECT_EQ(channel->WriteData("x"), -1);
    EXPECT_EQ(handler->errors, std::vector<std::string>{"-1 Channel - std: Not connect."});
    channel->Send("dropped");
    EXPECT_TRUE(channel->Close());
    // Closing a channel that never connected succeeds without sending a close notification.
    EXPECT_EQ(handler->closes, 0);
}

TEST(ChannelTest, NotificationsWithoutHandlerAreDropped)
{
    auto channel = CreateChannelStd(ChannelStd::MODE_BOTH);
    channel->NotifyData("x");
    channel->NotifyError(-1, "x");
    channel->NotifyClose();
    auto other = CreateChannelStd(ChannelStd::MODE_BOTH);
    // Channel ids come from one shared generator, so the next channel made on this thread gets the
    // following id.
    EXPECT_EQ(other->GetId(), channel->GetId() + 1);
}

}  // namespace

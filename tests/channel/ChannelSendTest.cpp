// Send from other threads over a real libuv stream: whole writes, waiting until the
// bytes are written, and release of waiting senders when the channel closes.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "channel/ChannelThread.h"
#include "channel/ChannelTestKit.h"

namespace {

using namespace Dap;
using namespace Dap::Test;

// The channel owns fds[0] and the test holds fds[1] as a raw peer. Every write therefore crosses a
// real stream driven by the loop thread.
class ChannelSendTest : public testing::Test {
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        peer = fds[1];
        channel = std::make_shared<SocketPairChannel>(fds[0]);
        handler = std::make_shared<RecordingHandler>();
        channel->SetHandler(handler);
        thread = CreateChannelThread(channel);
        // Start connects the channel on its loop thread, which opens fds[0] as a libuv pipe and
        // starts reading.
        ASSERT_TRUE(thread->Start());
    }

    void TearDown() override
    {
        // A peer that is still open is closed here. The end of input closes the channel, and only
        // then can the loop end.
        if (peer >= 0) {
            CloseByPeer();
        }
        EXPECT_TRUE(WaitForLoopClosed(thread->GetLoopId()));
        // Whichever way a test ends, the channel reports exactly one close.
        EXPECT_EQ(handler->closes, 1);
    }

    // The peer's end of input closes the channel on its loop thread.
    void CloseByPeer()
    {
        close(peer);
        // Marks the peer as closed so that TearDown does not close it a second time.
        peer = -1;
        ASSERT_TRUE(handler->WaitForClose());
    }

    // Reads until count bytes have arrived or recv reports end or error. A short result is caught
    // by the caller's comparison.
    std::string ReadFromPeer(size_t count)
    {
        std::string read;
        char chunk[65536];
        while (read.size() < count) {
            ssize_t n = recv(peer, chunk, sizeof(chunk), 0);
            if (n <= 0) {
                break;
            }
            read.append(chunk, static_cast<size_t>(n));
        }
        return read;
    }

    int peer = -1;
    std::shared_ptr<SocketPairChannel> channel;
    std::shared_ptr<RecordingHandler> handler;
    std::shared_ptr<ChannelThread> thread;
};

// A message of one repeated letter behind its 8-digit length, large enough that
// the stream takes it in several writes.
std::string Message(int sender, int index)
{
    // For example, Message(0, 0) is 20,000 'a' behind "00020000", and Message(7, 19) is 38,943 'h'
    // behind "00038943".
    std::string body(20000 + 997 * index, static_cast<char>('a' + sender));
    char length[9];
    // length holds 8 zero-padded digits plus the terminating zero.
    snprintf(length, sizeof(length), "%08zu", body.size());
    return length + body;
}

TEST_F(ChannelSendTest, EightSendingThreadsNeverInterleaveTheirBytes)
{
    constexpr int SENDERS = 8;
    constexpr int MESSAGES = 20;
    size_t total = 0;
    for (int s = 0; s < SENDERS; ++s) {
        for (int i = 0; i < MESSAGES; ++i) {
            total += Message(s, i).size();
        }
    }
    // The reader drains the socket while the senders run. Send waits until its bytes are written,
    // so the senders would stall if nothing read.
    auto reader = std::async(std::launch::async, [this, total] { return ReadFromPeer(total); });
    std::vector<std::thread> senders;
    for (int s = 0; s < SENDERS; ++s) {
        senders.emplace_back([this, s] {
            for (int i = 0; i < MESSAGES; ++i) {
                channel->Send(Message(s, i));
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    std::string stream = reader.get();
    ASSERT_EQ(stream.size(), total);
    std::vector<int> nextIndex(SENDERS, 0);
    // Walks the stream message by message. The header gives the length, and the first body byte
    // names the sender. Each message must equal that sender's next one, which checks both that
    // bytes never interleave and that each sender's order is kept.
    for (size_t at = 0; at < stream.size();) {
        size_t length = std::stoul(stream.substr(at, 8));
        int sender = stream[at + 8] - 'a';
        ASSERT_GE(sender, 0);
        ASSERT_LT(sender, SENDERS);
        ASSERT_EQ(stream.substr(at, 8 + length), Message(sender, nextIndex[sender]++));
        at += 8 + length;
    }
    EXPECT_EQ(nextIndex, std::vector<int>(SENDERS, MESSAGES));
}

TEST_F(ChannelSendTest, SendReturnsOnlyOnceItsBytesAreWritten)
{
    // 8 << 20 is 8 MiB, far more than the socket pair buffers while the peer reads nothing.
    const std::string big(8 << 20, 'x');
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        channel->Send(big);
        returned = true;
    });
    // The peer reads nothing yet, so the socket cannot take 8 MiB.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(returned);
    // Draining the socket lets the write finish, which is what lets Send return.
    EXPECT_EQ(ReadFromPeer(big.size()), big);
    sender.join();
    EXPECT_TRUE(returned);
}

TEST_F(ChannelSendTest, ClosingReleasesEveryWaitingSender)
{
    std::vector<std::thread> senders;
    for (int s = 0; s < 4; ++s) {
        // Four senders each queue 4 MiB that cannot all be written while the peer reads nothing.
        senders.emplace_back([this] {
            // Freed as soon as Send returns, while libuv may still hold a queued write.
            std::string big(4 << 20, 'y');
            channel->Send(big);
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Ends only the peer's writing side. The channel sees the end of input and closes while the
    // writes are still pending. The joins below hang if the close does not release the waiting
    // senders.
    shutdown(peer, SHUT_WR);
    ASSERT_TRUE(handler->WaitForClose());
    for (auto& sender : senders) {
        sender.join();
    }
    // A Send after the close must return at once rather than wait.
    channel->Send("after close");
    close(peer);
    peer = -1;
}

TEST_F(ChannelSendTest, EmptySendWritesNothing)
{
    // The empty Send puts nothing on the stream, so the peer's first byte is "z". It reports no
    // error either, unlike WriteData("").
    channel->Send("");
    channel->Send("z");
    EXPECT_EQ(ReadFromPeer(1), "z");
    CloseByPeer();
    EXPECT_TRUE(handler->errors.empty());
}

TEST_F(ChannelSendTest, PeerBytesReachTheHandlerInOrder)
{
    const std::string sent = "Content-Length: 2\r\n\r\n{}";
    ASSERT_EQ(write(peer, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    // The close is reported only after the preceding bytes have been read, so data is complete by
    // the time the check runs.
    CloseByPeer();
    EXPECT_EQ(handler->data, sent);
    EXPECT_TRUE(handler->errors.empty());
}

}  // namespace

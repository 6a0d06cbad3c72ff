// The TCP channel server on its loop thread with real sockets: accepted channels kept
// by id and dropped when they close, bytes both ways, stop, and start failures.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "channel/ChannelServerThread.h"
#include "channel/ChannelSocketServer.h"
#include "channel/TransportTestKit.h"

namespace {

using namespace Dap;
using namespace Dap::TransportTest;

// Each test gets a fresh port. SetUp creates the thread but does not start it, so each test calls
// Start itself.
class ChannelSocketServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        port = FreePort();
        server = CreateChannelSocketServer("127.0.0.1", port);
        server->SetHandler(serverEvents);
        server->SetChannelHandler(channelEvents);
        thread = CreateChannelServerThread(server);
    }

    void TearDown() override
    {
        // The loop id is taken before Stop and reset, so the check after them can still name the
        // loop.
        const int loopId = thread->GetLoopId();
        // Also runs after tests that already stopped the server, so a second Stop must still
        // return true.
        EXPECT_TRUE(thread->Stop());
        EXPECT_FALSE(thread->IsRunning());
        EXPECT_FALSE(server->IsRunning());
        thread.reset();
        // Stop returns once the loop thread has closed its loop: uv_loop_close gave 0.
        EXPECT_FALSE(LoopManager::GetInstance().HasLoop(loopId));
    }

    int port = 0;
    std::shared_ptr<ChannelSocketServer> server;
    std::shared_ptr<ServerRecorder> serverEvents = std::make_shared<ServerRecorder>();
    std::shared_ptr<ChannelRecorder> channelEvents = std::make_shared<ChannelRecorder>();
    std::shared_ptr<ChannelServerThread> thread;
};

TEST_F(ChannelSocketServerTest, AcceptedChannelCarriesBytesBothWaysAndLeavesTheMapOnClose)
{
    ASSERT_TRUE(thread->Start());
    int peer = ConnectTcp(port);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(serverEvents->WaitForAccepted(1));
    const int id = serverEvents->accepted[0];
    std::shared_ptr<Channel> channel = server->GetChannel(id);
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->GetChannelType(), Channel::TYPE_SOCKET);

    SendAll(peer, "from the peer");
    // 13 is the length of "from the peer".
    ASSERT_TRUE(channelEvents->WaitForData(13));
    EXPECT_EQ(channelEvents->data, "from the peer");
    channel->Send("to the peer");
    // 11 is the length of "to the peer".
    EXPECT_EQ(ReadSome(peer, 11), "to the peer");

    close(peer);
    ASSERT_TRUE(channelEvents->WaitForClose());
    // Map removal may trail the close callback, so this is polled.
    ASSERT_TRUE(channelEvents->WaitUntil([&] { return !server->GetChannel(id); }));
    EXPECT_EQ(channelEvents->closes, 1);
    EXPECT_TRUE(channelEvents->errors.empty());
    EXPECT_TRUE(serverEvents->errors.empty());
}

TEST_F(ChannelSocketServerTest, StopClosesEveryChannelOnceAndTheListeningSocket)
{
    ASSERT_TRUE(thread->Start());
    std::vector<int> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(ConnectTcp(port));
        ASSERT_GE(peers.back(), 0);
    }
    ASSERT_TRUE(serverEvents->WaitForAccepted(3));

    ASSERT_TRUE(thread->Stop());
    // By the time Stop returns, all three closes have been reported and the map is empty, with no
    // waiting needed.
    EXPECT_EQ(channelEvents->closes, 3);
    for (int accepted : serverEvents->accepted) {
        EXPECT_FALSE(server->GetChannel(accepted));
    }
    for (int peer : peers) {
        EXPECT_TRUE(SeesEnd(peer));
        close(peer);
    }
    // The listening socket is closed too, so a new connection to the port fails.
    EXPECT_LT(ConnectTcp(port), 0);
}

TEST_F(ChannelSocketServerTest, ServerCanBeStartedAgainAfterStop)
{
    ASSERT_TRUE(thread->Start());
    ASSERT_TRUE(thread->Stop());
    // The same thread object and the same port are used again after Stop.
    ASSERT_TRUE(thread->Start());
    int peer = ConnectTcp(port);
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(serverEvents->WaitForAccepted(1));
    close(peer);
}

TEST_F(ChannelSocketServerTest, WriteDataToAnUnknownChannelIsRefused)
{
    // The id was never issued. The write is refused and reported through the server handler, not a
    // channel handler.
    EXPECT_EQ(server->WriteData(123456, "bytes"), -1);
    EXPECT_EQ(serverEvents->errors,
        (std::vector<std::pair<int, std::string>>{{-1, "ChannelServer - tcp server: Can not find channel."}}));
}

// The name becomes the test's suffix, the address is passed to the server, and the message is the
// one error expected.
struct StartFailure {
    const char* name;
    std::string address;
    std::string message;
};

class SocketServerStartFailureTest : public testing::TestWithParam<StartFailure> {};

TEST_P(SocketServerStartFailureTest, IsReportedAndLeavesNoLoopBehind)
{
    // Holds a port so that binding it again fails.
    int holder = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel pick a port, and getsockname then reads back which one it chose.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);

    auto events = std::make_shared<ServerRecorder>();
    // For "localhost", a non-numeric address, the start fails at address parsing before any bind.
    // The held port matters only in the PortInUse case.
    auto server = CreateChannelSocketServer(GetParam().address, ntohs(address.sin_port));
    server->SetHandler(events);
    auto thread = CreateChannelServerThread(server);
    // Two attempts show that a failed start leaves the thread restartable and reports each failure
    // exactly once, hence two identical errors.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(thread->Start());
        EXPECT_TRUE(WaitForLoopClosed(thread->GetLoopId()));
    }
    EXPECT_FALSE(server->IsRunning());
    EXPECT_EQ(events->errors,
        (std::vector<std::pair<int, std::string>>(2, {-1, GetParam().message})));
    close(holder);
}

INSTANTIATE_TEST_SUITE_P(Cases, SocketServerStartFailureTest,
    testing::Values(StartFailure{"PortInUse", "127.0.0.1", "Channel Server - socket server: Listen error."},
        StartFailure{"NotAnAddress", "localhost", "Channel Server - socket server: Get ip address error."}),
    [](const testing::TestParamInfo<StartFailure>& info) { return info.param.name; });

TEST(ChannelServerIdTest, EachServerTakesTheNextId)
{
    auto first = CreateChannelSocketServer("127.0.0.1", 0);
    auto second = CreateChannelSocketServer("127.0.0.1", 0);
    // Ids are consecutive across servers created one after another in the process.
    EXPECT_EQ(second->GetId(), first->GetId() + 1);
    EXPECT_EQ(first->GetServerType(), ChannelServer::TYPE_SOCKET);
    // The loop id is -1 until a thread runs the server.
    EXPECT_EQ(first->GetLoopId(), -1);
}

TEST(ChannelServerMapTest, UnknownIdsChangeNothing)
{
    auto server = CreateChannelSocketServer("127.0.0.1", 0);
    EXPECT_FALSE(server->GetChannel(7));
    // With no thread and no channels, removing or closing unknown ids changes nothing and does not
    // fail.
    server->RemoveChannel(7);
    server->CloseAllChannels();
    EXPECT_FALSE(server->GetChannel(7));
}

}  // namespace

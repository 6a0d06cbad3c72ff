// Pipe channels over Unix-domain sockets in a temporary directory: a pipe server and
// an outgoing pipe channel on loop threads of their own, name limits and stale files.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "channel/ChannelPipe.h"
#include "channel/ChannelPipeServer.h"
#include "channel/ChannelServerThread.h"
#include "channel/ChannelThread.h"
#include "channel/TransportTestKit.h"
#include "support/TempDir.h"

namespace {

using namespace Dap;
using namespace Dap::TransportTest;

// Each test gets a fresh temporary directory, so socket paths from dir.File never collide between
// tests. The server and client are kept as fields so that a test can reach GetChannel and Send
// after starting them.
class ChannelPipeTest : public testing::Test {
protected:
    // Handlers are set before Start so that the first accept and the first bytes already reach the
    // recorders. Start's result is dropped, so callers check IsRunning instead. A failed start
    // shows up as a thread that is not running plus an entry in serverEvents->errors. Each call
    // replaces server.
    std::shared_ptr<ChannelServerThread> StartServer(const std::string& name)
    {
        server = CreateChannelPipeServer(name);
        // serverEvents is read at call time, so replacing that field before a second call
        // redirects only the second server's reports.
        server->SetHandler(serverEvents);
        server->SetChannelHandler(serverSide);
        auto thread = CreateChannelServerThread(server);
        thread->Start();
        return thread;
    }

    // An outgoing channel connected on a loop thread of its own.
    std::shared_ptr<ChannelThread> StartClient(const std::string& name)
    {
        client = CreateChannelPipe(name);
        client->SetHandler(clientSide);
        auto thread = CreateChannelThread(client);
        // Records whether Start, and so the connect on the loop thread, reported success. A client
        // with no server at the path still gets true here: its failure arrives later as an error
        // followed by a close.
        clientConnected = thread->Start();
        return thread;
    }

    static bool Exists(const std::string& path)
    {
        // lstat looks at the path entry itself without following a link. A socket file counts as
        // existing even when nothing listens on it.
        struct stat status {};
        return lstat(path.c_str(), &status) == 0;
    }

    Dap::Test::TempDir dir;
    std::shared_ptr<ChannelPipeServer> server;
    std::shared_ptr<ChannelPipe> client;
    bool clientConnected = false;
    std::shared_ptr<ServerRecorder> serverEvents = std::make_shared<ServerRecorder>();
    std::shared_ptr<ChannelRecorder> serverSide = std::make_shared<ChannelRecorder>();
    std::shared_ptr<ChannelRecorder> clientSide = std::make_shared<ChannelRecorder>();
};

TEST_F(ChannelPipeTest, ServerAndClientExchangeBytesBothWays)
{
    const std::string name = dir.File("exchange.sock");
    auto serverThread = StartServer(name);
    ASSERT_TRUE(serverThread->IsRunning());
    auto clientThread = StartClient(name);
    ASSERT_TRUE(clientConnected);
    ASSERT_TRUE(serverEvents->WaitForAccepted(1));
    std::shared_ptr<Channel> accepted = server->GetChannel(serverEvents->accepted[0]);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->GetChannelType(), Channel::TYPE_PIPE);

    // 1 << 20 is 1,048,576 bytes. WaitForData waits for the full count, so bytes that arrive in
    // several reads are still compared as a whole.
    const std::string big(1 << 20, 'p');
    client->Send(big);
    ASSERT_TRUE(serverSide->WaitForData(big.size()));
    EXPECT_EQ(serverSide->data, big);
    accepted->Send("answer");
    // 6 is the length of "answer".
    ASSERT_TRUE(clientSide->WaitForData(6));
    EXPECT_EQ(clientSide->data, "answer");

    // Stopping the server closes the accepted end; the client sees the end and closes.
    ASSERT_TRUE(serverThread->Stop());
    ASSERT_TRUE(clientSide->WaitForClose());
    EXPECT_TRUE(WaitForLoopClosed(clientThread->GetLoopId()));
    EXPECT_FALSE(LoopManager::GetInstance().HasLoop(serverThread->GetLoopId()));
    EXPECT_EQ(serverSide->closes, 1);
    EXPECT_EQ(clientSide->closes, 1);
    // Stopping the server is expected to remove its socket file as well.
    EXPECT_FALSE(Exists(name));
}

TEST_F(ChannelPipeTest, ClosedClientLeavesTheServersMap)
{
    const std::string name = dir.File("leave.sock");
    auto serverThread = StartServer(name);
    // Connects with a raw socket, so the test alone decides when the peer end closes.
    int peer = ConnectUnix(name);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(serverEvents->WaitForAccepted(1));
    const int id = serverEvents->accepted[0];
    close(peer);
    ASSERT_TRUE(serverSide->WaitForClose());
    // Removal from the server's map may land after the close callback, so this polls rather than
    // checking once.
    EXPECT_TRUE(serverSide->WaitUntil([&] { return !server->GetChannel(id); }));
    ASSERT_TRUE(serverThread->Stop());
    EXPECT_EQ(serverSide->closes, 1);
}

TEST_F(ChannelPipeTest, NameTooLongForASocketPathIsRefusedNotCut)
{
    // sun_path holds 108 bytes with its terminating zero.
    const std::string name = dir.File(std::string(120, 'n'));
    // The first 107 bytes of the path, which is what a bind that silently truncated would create.
    // The check at the end proves that no such file appeared.
    const std::string cut = name.substr(0, sizeof(sockaddr_un::sun_path) - 1);
    auto serverThread = StartServer(name);
    EXPECT_FALSE(serverThread->IsRunning());
    EXPECT_EQ(serverEvents->errors,
        (std::vector<std::pair<int, std::string>>{{-1, "Channel Server - pipe server: Bind error."}}));
    EXPECT_TRUE(WaitForLoopClosed(serverThread->GetLoopId()));

    auto clientThread = StartClient(name);
    EXPECT_FALSE(clientConnected);
    EXPECT_TRUE(clientSide->HasError(UV_ENAMETOOLONG, "Channel - pipe client: Pipe name is too long."));
    EXPECT_TRUE(WaitForLoopClosed(clientThread->GetLoopId()));
    EXPECT_FALSE(Exists(cut));
}

TEST_F(ChannelPipeTest, StaleSocketFileDoesNotBlockANewServer)
{
    const std::string name = dir.File("stale.sock");
    // A socket file left behind by a server that has gone.
    int left = socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the socket file. Closing without unlink leaves the file on disk with nobody
    // listening on it.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(left, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(left);
    ASSERT_TRUE(Exists(name));

    // Start must succeed despite the existing file. The connect below proves that the new server
    // listens on that same path.
    auto serverThread = StartServer(name);
    ASSERT_TRUE(serverThread->IsRunning());
    int peer = ConnectUnix(name);
    EXPECT_GE(peer, 0);
    EXPECT_TRUE(serverEvents->WaitForAccepted(1));
    close(peer);
    EXPECT_TRUE(serverThread->Stop());
}

TEST_F(ChannelPipeTest, NameOfALiveServerStaysTaken)
{
    const std::string name = dir.File("live.sock");
    auto first = StartServer(name);
    ASSERT_TRUE(first->IsRunning());
    // Keeps the first server alive and reachable after StartServer overwrites the server field.
    auto firstServer = server;
    auto secondEvents = std::make_shared<ServerRecorder>();
    serverEvents = secondEvents;
    auto second = StartServer(name);
    EXPECT_FALSE(second->IsRunning());
    EXPECT_EQ(secondEvents->errors,
        (std::vector<std::pair<int, std::string>>{{-1, "Channel Server - pipe server: Bind error."}}));
    EXPECT_TRUE(WaitForLoopClosed(second->GetLoopId()));
    // The first server still accepts, so the failed second start left its socket file in place.
    int peer = ConnectUnix(name);
    EXPECT_GE(peer, 0);
    close(peer);
    EXPECT_TRUE(first->Stop());
}

TEST_F(ChannelPipeTest, ClientWithoutServerConnectsAtOnceThenReportsAndCloses)
{
    auto clientThread = StartClient(dir.File("nobody.sock"));
    EXPECT_TRUE(clientConnected);
    ASSERT_TRUE(clientSide->WaitForClose());
    EXPECT_TRUE(clientSide->HasError(UV_ENOENT, "Channel - pipe: Connect status error."));
    EXPECT_TRUE(WaitForLoopClosed(clientThread->GetLoopId()));
}

TEST_F(ChannelPipeTest, WritesBeforeConnectAndOfNothingAreReported)
{
    auto channel = CreateChannelPipe(dir.File("unused.sock"));
    channel->SetHandler(clientSide);
    // The channel was never connected because no thread ran it. The write is refused with -1 and
    // reported as an error.
    EXPECT_EQ(channel->WriteData("x"), -1);
    EXPECT_TRUE(clientSide->HasError(-1, "Channel - pipe client: Not connect."));

    const std::string name = dir.File("empty.sock");
    auto serverThread = StartServer(name);
    int peer = ConnectUnix(name);
    ASSERT_TRUE(serverEvents->WaitForAccepted(1));
    // Empty data is reported without touching libuv, so the test thread may call it.
    EXPECT_EQ(server->GetChannel(serverEvents->accepted[0])->WriteData(""), 0);
    // Empty data is reported with code 128 and counts as 0 bytes written, not as a failure.
    EXPECT_TRUE(serverSide->HasError(128, "Channel - pipe client: Data is empty"));
    close(peer);
    EXPECT_TRUE(serverThread->Stop());
}

}  // namespace

// The client and server ends in this process, on socket files of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <future>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "LocalSocket.h"
#include "ConnectChecks.h"
#include "ServerSocket.h"
#include "TestSupport.h"

using murlin_test::CapturedOutput;
using murlin_test::ExpectConnectRefused;
using murlin_test::OpenDescriptorCount;
using murlin_test::Prefix;
using murlin_test::RemoveAtEnd;
using murlin_test::UniqueName;
using Lines = std::vector<std::string>;

namespace {

constexpr auto kOpenMode = LocalSocket::OpenMode::READ_WRITE;
constexpr auto kTransMode = LocalSocket::TransMode::TRANS_BYTE;
constexpr auto kServerOpenMode = ServerSocket::OpenMode::READ_WRITE;
constexpr auto kServerTransMode = ServerSocket::TransMode::TRANS_BYTE;
// The server joins its name and this id, so the socket file is /tmp/<name>_3_commandPipe.
constexpr int kId = 3;
// 2^32 = 4294967296, which is above UINT32_MAX. The client refuses it for reads and writes alike,
// and so does the server for writes.
constexpr unsigned long kTooLarge = 1UL << 32;

bool IsOpen(int fd)
{
    // F_GETFD fails once a number refers to no open file, so this tells whether a close really
    // happened.
    return fcntl(fd, F_GETFD) != -1;
}

// A listening server with a unique name; the client reaches it as `pipeName`.
class SocketTest : public testing::Test {
protected:
    // Each test starts with a bound and listening server. If creating it fails, the test stops
    // here.
    void SetUp() override { ASSERT_TRUE(server.CreateNamePipe(name, kId, kServerOpenMode, kServerTransMode)); }

    // Connects a client and accepts it: the server's descriptor of the connection.
    int Connect(LocalSocket& client)
    {
        EXPECT_TRUE(client.ConnectToServer(pipeName, kOpenMode, kTransMode));
        // When called twice on the same server, this returns the newest accepted connection, and
        // the earlier one stays open on the server's side.
        return static_cast<int>(server.WaitForConnect());  // the connection is already queued
    }

    std::string name = UniqueName();
    std::string pipeName = name + "_" + std::to_string(kId);
    std::string path = "/tmp/" + pipeName + "_commandPipe";
    // The file is removed when the test ends, pass or fail, so a later run with the same name can
    // bind.
    RemoveAtEnd removePath{path};
    ServerSocket server;
};

}  // namespace

TEST(SocketNameTest, PipeNamesAreUnderTmp)
{
    EXPECT_EQ(LocalSocket().GetCommandPipeName("abc"), "/tmp/abc_commandPipe");
    EXPECT_EQ(LocalSocket().GetImagePipeName("abc"), "/tmp/abc_imagePipe");
    // The server is handed its name already joined with the id. The pipe functions add only
    // "/tmp/" and the suffix.
    EXPECT_EQ(ServerSocket().GetCommandPipeName("preview_3"), "/tmp/preview_3_commandPipe");
    EXPECT_EQ(ServerSocket().GetImagePipeName("preview_3"), "/tmp/preview_3_imagePipe");
}

TEST(LocalSocketTest, ConnectToNobodyLogsTheFailureAndLeavesNoDescriptor)
{
    ExpectConnectRefused(UniqueName());
}

TEST(LocalSocketTest, NameTooLongForASocketPathIsRefused)
{
    LocalSocket client;
    CapturedOutput out;
    // "/tmp/" + 103 characters + "_commandPipe" is 120 characters, more than sun_path holds. The
    // client logs a first line, then the refusal, and no connect is tried.
    EXPECT_FALSE(client.ConnectToServer(std::string(103, 'n'), kOpenMode, kTransMode));
    Lines lines = out.Finish();
    ASSERT_EQ(lines.size(), 2U);
    // rfind at position 0 is a starts-with test, because the rest of the line holds the path.
    EXPECT_EQ(lines[1].rfind(Prefix("socket path too long== "), 0), 0U);
}

TEST_F(SocketTest, ClientReadNeverBlocks)
{
    LocalSocket client;
    int connection = Connect(client);
    char buffer[8];
    CapturedOutput out;
    // With nothing waiting, the client's read returns 0 at once instead of blocking.
    EXPECT_EQ(client.ReadData(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(out.Finish(), Lines{});  // nothing waiting: no log line

    ASSERT_EQ(send(connection, "hey", 3, 0), 3);
    EXPECT_EQ(client.ReadData(buffer, 2), 2);
    // Six bytes are asked for, but only the one byte still waiting is returned.
    EXPECT_EQ(client.ReadData(buffer + 2, sizeof(buffer) - 2), 1);
    EXPECT_EQ(std::string(buffer, 3), "hey");

    // The peer's end with bytes left: the bytes, then 0.
    ASSERT_EQ(send(connection, "z", 1, 0), 1);
    ServerSocket::CloseHandleFromServer(connection);
    EXPECT_EQ(client.ReadData(buffer, sizeof(buffer)), 1);
    // For the client, 0 means both "nothing waiting" and "the peer has gone"; the leftover byte
    // comes first, then 0.
    EXPECT_EQ(client.ReadData(buffer, sizeof(buffer)), 0);
}

TEST_F(SocketTest, ClientReadsUpToANul)
{
    LocalSocket client;
    int connection = Connect(client);
    ASSERT_EQ(send(connection, "ab\0cd", 5, 0), 5);
    std::string text;
    // The NUL is kept in the text and the read stops after it. "cd" stays in the socket for the
    // next read.
    client >> text;
    EXPECT_EQ(text, std::string("ab\0", 3));
    std::string rest;
    client >> rest;
    EXPECT_EQ(rest, "cd");  // no NUL: what was waiting
}

TEST_F(SocketTest, ClientWriteLogsTheSize)
{
    LocalSocket client;
    int connection = Connect(client);
    CapturedOutput out;
    EXPECT_EQ(client.WriteData("hello", 5), 5);
    // A write of size 0 returns 0 and logs the "Server is shut down" line before its size line.
    EXPECT_EQ(client.WriteData("", 0), 0);
    client << std::string("abc");
    EXPECT_EQ(out.Finish(), (Lines{Prefix("write size= 5"), Prefix("LocalSocket::WriteData Server is shut down"),
                                   Prefix("write size= 0"), Prefix("write size= 3")}));
    char buffer[16];
    // Eight bytes arrive in all. The streamed "abc" sent no NUL of its own: only its three
    // characters went out.
    EXPECT_EQ(ServerSocket::ReadData(buffer, sizeof(buffer), connection), 8);
    EXPECT_EQ(std::string(buffer, 8), "helloabc");
}

TEST_F(SocketTest, ClientRefusesSizesOf4GiBOrMore)
{
    LocalSocket client;
    Connect(client);
    char buffer[1];
    CapturedOutput out;
    // Neither call touches the socket. The read answers -1 and the write answers 0, each with its
    // own log line.
    EXPECT_EQ(client.ReadData(buffer, kTooLarge), -1);
    EXPECT_EQ(client.WriteData(buffer, kTooLarge), 0);
    EXPECT_EQ(out.Finish(), (Lines{Prefix("LocalSocket::ReadData lenght must < UINT32_MAX"),
                                   Prefix("LocalSocket::WriteData lenght must < UINT32_MAX")}));
}

TEST_F(SocketTest, ClientWriteToAClosedPeerFailsWithoutSignal)
{
    LocalSocket client;
    // The server's end is closed as soon as it is accepted, so the client writes to a connection
    // that no longer has a reader.
    ServerSocket::CloseHandleFromServer(Connect(client));
    CapturedOutput out;
    EXPECT_EQ(client.WriteData("x", 1), -1);  // EPIPE, and the process lives on
    // The failure line is logged first, then the write size of -1.
    EXPECT_EQ(out.Finish(), (Lines{Prefix("LocalSocket::WriteData ReadFile failed"), Prefix("write size= -1")}));
}

TEST_F(SocketTest, ClientDisconnectClosesOnlyOnce)
{
    // dup returns the lowest free number, and closing it at once frees that number for the
    // client's socket, provided nothing else opens a descriptor in between.
    int clientNumber = dup(0);  // the lowest free number, which the client's socket gets
    close(clientNumber);
    LocalSocket client;
    int connection = Connect(client);
    EXPECT_EQ(client.DisconnectFromServer(), 0);
    char buffer[4];
    // The server's read answers -2 once the client has closed its end.
    EXPECT_EQ(ServerSocket::ReadData(buffer, sizeof(buffer), connection), -2);

    int other = open("/dev/null", O_RDONLY);
    // /dev/null getting the same number proves that the client's disconnect released it.
    ASSERT_EQ(other, clientNumber);
    // The second disconnect answers -1 and must leave /dev/null, which now holds the same number,
    // open.
    EXPECT_EQ(client.DisconnectFromServer(), -1);
    EXPECT_TRUE(IsOpen(other));
    close(other);
}

TEST_F(SocketTest, SecondConnectClosesTheFirstConnection)
{
    LocalSocket client;
    int first = Connect(client);
    // The second connect on the same LocalSocket replaces its socket; the first connection's
    // server end then sees the peer's end.
    Connect(client);
    char buffer[4];
    EXPECT_EQ(ServerSocket::ReadData(buffer, sizeof(buffer), first), -2);
}

TEST_F(SocketTest, ServerSocketFileIsPrivate)
{
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // Only the owner may read and write the socket file.
    EXPECT_EQ(status.st_mode & 0777, 0600U);
}

TEST_F(SocketTest, ServerCannotBindWhileTheFileExists)
{
    ServerSocket second;
    CapturedOutput out;
    // The first server is still listening on that file, so this create fails with "bind error" as
    // its last line.
    EXPECT_FALSE(second.CreateNamePipe(name, kId, kServerOpenMode, kServerTransMode));
    Lines lines = out.Finish();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), Prefix("bind error"));
}

TEST(ServerSocketTest, CreateLogsEachStep)
{
    std::string name = UniqueName();
    std::string path = "/tmp/" + name + "_7_commandPipe";
    RemoveAtEnd removePath(path);
    ServerSocket server;
    CapturedOutput out;
    ASSERT_TRUE(server.CreateNamePipe(name, 7, kServerOpenMode, kServerTransMode));
    Lines lines = out.Finish();
    ASSERT_EQ(lines.size(), 6U);
    // For the name "x" the path "/tmp/x_7_commandPipe" has length 5 + 1 + 2 + 12 = 20.
    EXPECT_EQ(lines[0], Prefix("length== " + std::to_string(path.size())));
    EXPECT_EQ(lines[1], Prefix("sun_path== " + path));
    EXPECT_EQ(lines[2].rfind(Prefix("create socketHandle== "), 0), 0U);
    EXPECT_EQ(lines[3], Prefix("server socket ok"));
    EXPECT_EQ(lines[4], Prefix("server bind ok"));
    EXPECT_EQ(lines[5], Prefix("server listen ok"));
}

namespace {

// What lies at the server's socket path before it is created.
enum class Occupant {
    StaleOwnSocket,             // left by a server of this user that ended
    LiveOwnServer,              // a server of this user listens on it
    OwnRegularFile,
    OwnSymlinkToAStaleSocket,   // both of this user
    StaleSocketOfAnotherUser,
    LiveListenerOfAnotherUser,
};

struct OccupantCase {
    const char* name;
    Occupant occupant;
    bool created;  // false: "bind error", and the file stays as it was
};

// This gives gtest the row's name in failure messages.
void PrintTo(const OccupantCase& row, std::ostream* out)
{
    *out << row.name;
}

// A socket file at `path` on which nobody listens, as a server that ended leaves it.
void MakeStaleSocket(const std::string& path)
{
    // Binding creates the socket file, and closing without unlinking leaves that file with nobody
    // listening. The zeroed sockaddr ends the copied path with a NUL.
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(stale);
}

// Inode, owner and mode are compared whole, which shows that a file was neither replaced, given to
// another owner, nor changed in type.
struct FileIdentity {
    ino_t inode;
    uid_t owner;
    mode_t mode;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const std::string& path)
{
    struct stat status {};
    // lstat describes a symlink itself and not the file it points to.
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return {status.st_ino, status.st_uid, status.st_mode};
}

class ServerOverAFileTest : public testing::TestWithParam<OccupantCase> {
protected:
    void SetUp() override
    {
        const Occupant occupant = GetParam().occupant;
        const bool anotherUser =
            occupant == Occupant::StaleSocketOfAnotherUser || occupant == Occupant::LiveListenerOfAnotherUser;
        // Only the two cases that need another user are skipped; the others run without root.
        if (std::string why = murlin_test::WhyNoOtherUser(); anotherUser && !why.empty()) {
            GTEST_SKIP() << "cannot make a file of another user: " << why;
        }
        switch (occupant) {
        case Occupant::StaleOwnSocket:
            MakeStaleSocket(path);
            break;
        case Occupant::LiveOwnServer:
            ASSERT_TRUE(live.CreateNamePipe(name, kId, kServerOpenMode, kServerTransMode));
            break;
        case Occupant::OwnRegularFile:
            // Creates an empty regular file of this user and closes it at once.
            close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
            break;
        case Occupant::OwnSymlinkToAStaleSocket:
            MakeStaleSocket(target);
            // The link at path points to the stale socket at target, and both belong to this user.
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
            break;
        case Occupant::StaleSocketOfAnotherUser:
            MakeStaleSocket(path);
            // lchown gives the socket file itself to nobody:nogroup, which needs the rights that
            // WhyNoOtherUser checked.
            ASSERT_EQ(lchown(path.c_str(), getpwnam("nobody")->pw_uid, getgrnam("nogroup")->gr_gid), 0);
            break;
        case Occupant::LiveListenerOfAnotherUser:
            // The optional holds the child only in this case, and keeps it alive until the fixture
            // ends.
            listener.emplace(murlin_test::StartListenerAsAnotherUser(path));
            break;
        }
    }

    std::string name = UniqueName();
    std::string path = "/tmp/" + name + "_" + std::to_string(kId) + "_commandPipe";
    std::string target = "/tmp/" + name + "_target";
    RemoveAtEnd removePath{path};
    RemoveAtEnd removeTarget{target};
    // As a member, this server keeps listening for the whole test, so the file remains a live
    // server's.
    ServerSocket live;
    std::optional<murlin_test::ChildProcess> listener;
};

}  // namespace

TEST_P(ServerOverAFileTest, CreateRemovesOnlyAStaleSocketOfItsOwnUser)
{
    // Taken before the create, so a failed create can be shown to have left the file untouched.
    const FileIdentity before = IdentityOf(path);
    ServerSocket server;
    CapturedOutput out;
    // Counting descriptors around the call shows that a failed create keeps no socket open.
    const int descriptorsBefore = OpenDescriptorCount();
    const bool created = server.CreateNamePipe(name, kId, kServerOpenMode, kServerTransMode);
    const int descriptorsAfter = OpenDescriptorCount();
    Lines lines = out.Finish();
    ASSERT_EQ(created, GetParam().created) << testing::PrintToString(lines);
    if (!created) {
        EXPECT_EQ(lines.back(), Prefix("bind error"));
        EXPECT_EQ(descriptorsAfter, descriptorsBefore);
        EXPECT_EQ(IdentityOf(path), before);
        if (GetParam().occupant == Occupant::OwnSymlinkToAStaleSocket) {
            // The symlink's target is still a socket: neither the link nor the socket it points to
            // was removed.
            EXPECT_TRUE(S_ISSOCK(IdentityOf(target).mode));
        }
        if (GetParam().occupant == Occupant::LiveOwnServer) {
            // The live server still serves, and the first connection it accepts is its client's.
            LocalSocket client;
            ASSERT_TRUE(client.ConnectToServer(name + "_" + std::to_string(kId), kOpenMode, kTransMode));
            // The live server accepts this client's connection and receives its byte, so the
            // failed create did not disturb it.
            const int connection = static_cast<int>(live.WaitForConnect());
            client << std::string("x");
            char byte = 0;
            EXPECT_EQ(ServerSocket::ReadData(&byte, 1, connection), 1);
            ServerSocket::CloseHandleFromServer(connection);
        }
        return;
    }
    // Success requires the log line naming the removed stale file and a final "server listen ok".
    EXPECT_NE(std::find(lines.begin(), lines.end(), Prefix("stale socket file removed== " + path)), lines.end())
        << testing::PrintToString(lines);
    EXPECT_EQ(lines.back(), Prefix("server listen ok"));
    LocalSocket client;
    ASSERT_TRUE(client.ConnectToServer(name + "_" + std::to_string(kId), kOpenMode, kTransMode));
    EXPECT_GE(server.WaitForConnect(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServerOverAFileTest,
    testing::Values(OccupantCase{"StaleOwnSocket", Occupant::StaleOwnSocket, true},
                    OccupantCase{"LiveOwnServer", Occupant::LiveOwnServer, false},
                    OccupantCase{"OwnRegularFile", Occupant::OwnRegularFile, false},
                    OccupantCase{"OwnSymlinkToAStaleSocket", Occupant::OwnSymlinkToAStaleSocket, false},
                    OccupantCase{"StaleSocketOfAnotherUser", Occupant::StaleSocketOfAnotherUser, false},
                    OccupantCase{"LiveListenerOfAnotherUser", Occupant::LiveListenerOfAnotherUser, false}),
    [](const testing::TestParamInfo<OccupantCase>& info) { return std::string(info.param.name); });

TEST(ServerSocketTest, NameTooLongForASocketPathIsRefused)
{
    ServerSocket server;
    CapturedOutput out;
    // "/tmp/" + 100 characters + "_1_commandPipe" is 119 characters. The refusal is the only line
    // logged, so nothing else is logged for this call.
    EXPECT_FALSE(server.CreateNamePipe(std::string(100, 'n'), 1, kServerOpenMode, kServerTransMode));
    Lines lines = out.Finish();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].rfind(Prefix("socket path too long== "), 0), 0U);
}

TEST_F(SocketTest, ServerAcceptLogsTheConnection)
{
    LocalSocket client;
    ASSERT_TRUE(client.ConnectToServer(pipeName, kOpenMode, kTransMode));
    CapturedOutput out;
    // The client connected before the accept, so the accept returns at once and logs two lines.
    long connection = server.WaitForConnect();
    Lines lines = out.Finish();
    EXPECT_GE(connection, 0);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].rfind(Prefix("wait socketHandle== "), 0), 0U);
    EXPECT_EQ(lines[1], Prefix("client 发起连接..."));
}

TEST_F(SocketTest, ServerReadBlocksUntilDataThenReportsTheEndWithMinus2)
{
    LocalSocket client;
    int connection = Connect(client);
    // Unlike the client's read, the server's read blocks. It runs on another thread so that this
    // test can see it still waiting after 100 ms.
    auto read = std::async(std::launch::async, [connection] {
        char buffer[16];
        long count = ServerSocket::ReadData(buffer, sizeof(buffer), connection);
        return std::string(buffer, count > 0 ? count : 0);
    });
    EXPECT_EQ(read.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    client << std::string("late");
    EXPECT_EQ(read.get(), "late");

    client.DisconnectFromServer();
    char buffer[4];
    CapturedOutput out;
    // Once the client disconnects, the read answers -2 and logs three lines; the last of them uses
    // LocalSocket's wording.
    EXPECT_EQ(ServerSocket::ReadData(buffer, sizeof(buffer), connection), -2);
    EXPECT_EQ(out.Finish(), (Lines{Prefix("come in ServerSocket reaData"), Prefix("readSize== 0"),
                                   Prefix("LocalSocket::ReadData Server is shut down")}));
}

TEST_F(SocketTest, ReadOfSize0AnswersAtOnceAndTakesNoByte)
{
    LocalSocket client;
    int connection = Connect(client);
    char buffer[4];
    auto nothing = std::async(std::launch::async, [connection, &buffer] {
        return ServerSocket::ReadData(buffer, 0, connection);
    });
    // If a read of size 0 waits for data, the byte sent here releases it, so the test fails
    // instead of hanging.
    if (nothing.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        client << std::string("!");  // let the read end
        FAIL() << "the server's read of size 0 waited for a byte, then gave " << nothing.get();
    }
    EXPECT_EQ(nothing.get(), 0);

    ASSERT_EQ(send(connection, "ab", 2, 0), 2);
    client << std::string("cd");
    CapturedOutput out;
    EXPECT_EQ(client.ReadData(buffer, 0), 0);
    EXPECT_EQ(ServerSocket::ReadData(buffer, 0, connection), 0);
    // The client's size-0 read logs nothing, and the server's logs its two lines. Neither takes a
    // byte: each side then reads its two waiting bytes whole.
    EXPECT_EQ(out.Finish(), (Lines{Prefix("come in ServerSocket reaData"), Prefix("readSize== 0")}));
    EXPECT_EQ(client.ReadData(buffer, sizeof(buffer)), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_EQ(ServerSocket::ReadData(buffer, sizeof(buffer), connection), 2);
    EXPECT_EQ(std::string(buffer, 2), "cd");

    // Once the peer has gone the server reports its end as for any read.
    client.DisconnectFromServer();
    // The peer's end is reported as -2 even when the size asked for is 0.
    EXPECT_EQ(ServerSocket::ReadData(buffer, 0, connection), -2);
}

TEST_F(SocketTest, ServerWriteReachesTheConnectionItAcceptedLast)
{
    CapturedOutput noClient;
    // Before any accept, the only socket the server holds is the listening one, and writing there
    // fails with -1.
    EXPECT_EQ(server.WriteData("x", 1), -1);  // only the listening socket
    EXPECT_EQ(noClient.Finish(), Lines{Prefix("LocalSocket::WriteData ReadFile failed")});

    LocalSocket first;
    LocalSocket second;
    Connect(first);
    int connection = Connect(second);
    // Only the connection accepted last receives the write. The first client finds nothing to
    // read.
    EXPECT_EQ(server.WriteData("hi\0", 3), 3);
    std::string text;
    second >> text;
    EXPECT_EQ(text, std::string("hi\0", 3));
    std::string nothing;
    first >> nothing;
    EXPECT_EQ(nothing, "");

    ServerSocket::DisconnectFromServer(connection);
    // After that connection is disconnected, writes fail with -1, while a size of 2^32 is refused
    // with 0.
    EXPECT_EQ(server.WriteData("x", 1), -1);
    EXPECT_EQ(server.WriteData("x", kTooLarge), 0);
}

TEST_F(SocketTest, ServerClosesAConnectionOnlyOnce)
{
    LocalSocket client;
    int connection = Connect(client);
    CapturedOutput out;
    ServerSocket::DisconnectFromServer(connection);
    int other = open("/dev/null", O_RDONLY);
    // open takes the lowest free number, so /dev/null gets the number the connection had.
    ASSERT_EQ(other, connection);
    ServerSocket::DisconnectFromServer(connection);
    // Both calls log "not an open connection" for the reused number and leave /dev/null open.
    ServerSocket::CloseHandleFromServer(connection);
    EXPECT_TRUE(IsOpen(other));
    close(other);
    std::string number = std::to_string(connection);
    EXPECT_EQ(out.Finish(), (Lines{Prefix("come in disconnect from server"), Prefix("not an open connection== " + number),
                                   Prefix("not an open connection== " + number)}));
}

TEST_F(SocketTest, ServerCloseHandleDiffersOnlyInItsLogLine)
{
    LocalSocket client;
    int connection = Connect(client);
    CapturedOutput out;
    // Apart from its log line, CloseHandleFromServer closes the connection just as a disconnect
    // does. The client then reads 0.
    ServerSocket::CloseHandleFromServer(connection);
    EXPECT_EQ(out.Finish(), Lines{Prefix("come in closeHandle.")});
    EXPECT_FALSE(IsOpen(connection));
    char buffer[4];
    EXPECT_EQ(client.ReadData(buffer, sizeof(buffer)), 0);
}

// The client's socket file lies in the shared /tmp: it talks only to a listener
// of its own user, through a file of its own user. The other user is nobody,
// reached through setpriv; without root the tests skip.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ConnectChecks.h"
#include "LocalSocket.h"
#include "TestSupport.h"

using murlin_test::AsAnotherUser;
using murlin_test::ChildProcess;
using murlin_test::ExpectConnectRefused;
using murlin_test::RemoveAtEnd;
using murlin_test::StartListenerAsAnotherUser;
using murlin_test::UniqueName;
using murlin_test::WhyNoOtherUser;

namespace {

// A listening socket of this process's user on `path`.
class OwnListener {
public:
    explicit OwnListener(const std::string& path) : removePath(path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(fd, 8) == 0;
    }
    OwnListener(const OwnListener&) = delete;
    OwnListener& operator=(const OwnListener&) = delete;
    ~OwnListener() { close(fd); }

    // Whether a connection waits to be accepted. A Unix-domain connect is
    // queued before it returns, so no waiting is needed.
    bool HasConnection() const
    {
        pollfd waiting{fd, POLLIN, 0};
        return poll(&waiting, 1, 0) == 1;
    }

    bool bound = false;

private:
    RemoveAtEnd removePath;
    int fd = -1;
};

void Symlink(const std::string& target, const std::string& link, bool byAnotherUser)
{
    std::vector<std::string> command = {"/bin/ln", "-s", target, link};
    ChildProcess ln(byAnotherUser ? AsAnotherUser(command) : command, {});
    ASSERT_EQ(ln.Wait(), 0) << ln.Output();
}

class PeerTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (std::string why = WhyNoOtherUser(); !why.empty()) {
            GTEST_SKIP() << "cannot run a listener as another user: " << why;
        }
    }

    std::string name = UniqueName();
    std::string path = "/tmp/" + name + "_commandPipe";
    RemoveAtEnd removePath{path};
};

}  // namespace

TEST_F(PeerTest, ListenerOfAnotherUserIsRefused)
{
    ChildProcess listener = StartListenerAsAnotherUser(path);
    ExpectConnectRefused(name);
}

TEST_F(PeerTest, ListenerOfAnotherUserBehindAFileOfThisUserIsRefusedWithNothingSent)
{
    ChildProcess listener = StartListenerAsAnotherUser(path);
    ASSERT_EQ(chown(path.c_str(), geteuid(), getegid()), 0);
    ExpectConnectRefused(name);
    // The refused connection ended without a byte.
    EXPECT_EQ(listener.Wait(), 0);
    EXPECT_EQ(listener.Output(), "listening\nreceived 0\n");
}

TEST_F(PeerTest, SymlinkIsFollowedOnlyWhenThisUserMadeIt)
{
    struct Case {
        const char* what;
        bool byAnotherUser;
        bool connects;
    };
    for (Case row : {Case{"made by another user", true, false}, Case{"made by this user", false, true}}) {
        SCOPED_TRACE(row.what);
        std::string ownName = UniqueName();
        OwnListener own("/tmp/" + ownName + "_commandPipe");
        ASSERT_TRUE(own.bound);
        RemoveAtEnd removeLink(path);
        Symlink("/tmp/" + ownName + "_commandPipe", path, row.byAnotherUser);

        if (row.connects) {
            LocalSocket client;
            EXPECT_TRUE(client.ConnectToServer(name, LocalSocket::OpenMode::READ_WRITE,
                                               LocalSocket::TransMode::TRANS_BYTE));
        } else {
            ExpectConnectRefused(name);
        }
        EXPECT_EQ(own.HasConnection(), row.connects);
    }
}

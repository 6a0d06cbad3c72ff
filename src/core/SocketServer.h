#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel/ChannelServer.h"
#include "channel/ChannelServerHandler.h"
#include "channel/ChannelServerThread.h"
#include "channel/ChannelSocket.h"
#include "channel/ChannelSocketServer.h"
#include "common/DebugOption.h"
#include "core/DebugSession.h"
#include "core/SessionHandler.h"

namespace Dap {

// Socket mode: listens on the option's host and port on a loop thread of its own and
// runs one debug session per accepted connection; unless several sessions are allowed,
// a connection that arrives while a session exists is closed at once.
class SocketServer : public ChannelServerHandler,
                     public SessionHandler,
                     public std::enable_shared_from_this<SocketServer> {
public:
    explicit SocketServer(const DebugOption& option);

    // Becomes the listening server's handler and makes its loop thread; before Start.
    void Init();
    // Listens; false, logged, when the address cannot be listened on.
    bool Start();
    // Where the server listens once it has started: the host and the bound port, which for
    // port 0 is the one the system chose.
    std::string ListeningAddress() const;
    // Why the last Start failed: the address and the system's reason.
    const std::string& StartFailure() const { return startFailure; }
    // Closes every connection, which stops its session, and the listening socket.
    bool Stop();
    bool IsRunning();
    // True while a session is served. A session whose debugger has exited still counts
    // until its last answer is written, its connection closes or 3000 ms have passed.
    bool HasSessions();

    void OnChannelAccepted(const int& serverId, const int& channelId) override;
    void OnChannelServerError(const int& serverId, const int& code, const std::string& message) override;
    void OnSessionClosed(int sessionId) override;

    // Raised once the first session of the process has been made; never lowered.
    static std::atomic<bool> sessionAccepted;

private:
    using Clock = std::chrono::steady_clock;

    struct Served {
        std::shared_ptr<DebugSession> session;
        std::shared_ptr<ChannelSocket> channel;
        // Set when the debugger has exited: the thread that still sends its answer.
        bool leaving = false;
        std::thread::id answeringThread;
        Clock::time_point leaveDeadline;
    };

    void CreateSession(const std::shared_ptr<ChannelSocket>& channel);
    // From the channel's send hook: a leaving session has written its answer.
    void OnSessionSent(int sessionId);

    std::atomic<bool> isRunning{false};
    DebugOption debugOption;
    std::shared_ptr<ChannelSocketServer> channelServer;
    std::shared_ptr<ChannelServerThread> serverThread;
    std::mutex sessionsMutex;
    std::vector<Served> sessions;
    const std::chrono::milliseconds leaveWait{3000};
    std::string startFailure;
};

}  // namespace Dap

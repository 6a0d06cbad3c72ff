/*
 * Runs socket mode. Init gives the listening server this object as its handler and builds the loop
 * thread, and Start and Stop run that thread. Each accepted connection becomes a DebugSession,
 * kept with its channel in the sessions list under sessionsMutex. An entry leaves that list in one
 * of three ways: OnSessionClosed erases it when its channel is no longer connected and otherwise
 * marks it leaving; OnSessionSent, called from the channel's send hook, erases a leaving entry
 * once the marked thread has sent; HasSessions erases leaving entries whose deadline has passed.
 */
#include "core/SocketServer.h"

#include <algorithm>

#include "common/Log.h"
#include "debugger/DebuggerFactory.h"

namespace Dap {

std::atomic<bool> SocketServer::sessionAccepted{false};

SocketServer::SocketServer(const DebugOption& option)
    : debugOption(option), channelServer(CreateChannelSocketServer(option.host, option.port))
{
}

void SocketServer::Init()
{
    channelServer->SetHandler(shared_from_this());
    serverThread = CreateChannelServerThread(channelServer);
}

bool SocketServer::Start()
{
    if (serverThread->IsRunning()) {
        LOGI("SocketServer already running!");
        return true;
    }
    if (!serverThread->Start()) {
        LOGE("SocketServer start failed!");
        // A nonzero status is a libuv error code described by uv_strerror; zero gets the text that
        // the server did not start in time.
        const int status = channelServer->StartFailure();
        startFailure = "Cannot listen on " + debugOption.host + ":" + std::to_string(debugOption.port) + ": " +
            (status != 0 ? uv_strerror(status) : "the server did not start in time") + ".";
        LOGE(startFailure);
        return false;
    }
    isRunning = true;
    return true;
}

std::string SocketServer::ListeningAddress() const
{
    return debugOption.host + ":" + std::to_string(channelServer->BoundPort());
}

bool SocketServer::Stop()
{
    if (!serverThread->IsRunning()) {
        LOGI("SocketServer is not running!");
        return true;
    }
    // Runs on the loop thread, where every channel's close stops its session.
    if (!serverThread->Stop()) {
        LOGI("SocketServer stop failed!");
        return false;
    }
    isRunning = false;
    return true;
}

bool SocketServer::IsRunning()
{
    return isRunning;
}

bool SocketServer::HasSessions()
{
    std::lock_guard<std::mutex> lock(sessionsMutex);
    const Clock::time_point now = Clock::now();
    // A leaving session whose last answer is never written stops counting here once leaveWait
    // (3000 ms) has passed since it was marked.
    std::erase_if(sessions, [now](const Served& served) { return served.leaving && now >= served.leaveDeadline; });
    return !sessions.empty();
}

void SocketServer::OnChannelAccepted(const int& serverId, const int& channelId)
{
    LOGI("SocketServer Accepted, channelServerId: ", serverId, ", channelId: ", channelId);
    auto channel = std::dynamic_pointer_cast<ChannelSocket>(channelServer->GetChannel(channelId));
    if (!channel) {
        return;
    }
    bool serve = false;
    {
        std::lock_guard<std::mutex> lock(sessionsMutex);
        // With multiSession nonzero every connection is served; with zero a connection is served
        // only while no session is listed.
        serve = debugOption.multiSession != 0 || sessions.empty();
    }
    if (serve) {
        CreateSession(channel);
        return;
    }
    LOGI("Single SessionMode Socket is already connected, close current channel, channelServerId: ", serverId,
        ", channelId: ", channelId);
    channel->Close();
}

void SocketServer::CreateSession(const std::shared_ptr<ChannelSocket>& channel)
{
    auto session = std::make_shared<DebugSession>(channel, CreateDebugger(debugOption), debugOption);
    const int sessionId = session->GetSessionId();
    // The hook holds only a weak pointer, so the channel does not keep the server alive; once the
    // server is gone a send does nothing.
    std::weak_ptr<SocketServer> self = weak_from_this();
    channel->SetSendHook([self, sessionId] {
        if (auto server = self.lock()) {
            server->OnSessionSent(sessionId);
        }
    });
    // Init must come before Start, so that the session is already the debugger's and the channel's
    // handler when data can arrive.
    session->Init();
    session->Start();
    session->SetSessionHandler(std::weak_ptr<SessionHandler>(self));
    {
        std::lock_guard<std::mutex> lock(sessionsMutex);
        sessions.push_back(Served{session, channel});
    }
    // Only after the session is listed, so that main never sees the flag with an empty list.
    sessionAccepted = true;
}

void SocketServer::OnChannelServerError(const int& serverId, const int& code, const std::string& message)
{
    LOGI("channelServerId ", serverId, ": ChannelError(", code, "): ", message);
}

void SocketServer::OnSessionClosed(int sessionId)
{
    std::lock_guard<std::mutex> lock(sessionsMutex);
    // An empty list means there is nothing left to remove, so the call is logged and ignored.
    if (sessions.empty()) {
        LOGE("debug session is already cleared!");
        return;
    }
    auto found = std::find_if(sessions.begin(), sessions.end(),
        [sessionId](const Served& served) { return served.session->GetSessionId() == sessionId; });
    if (found == sessions.end()) {
        return;
    }
    // A closed connection can carry no further answer, so the entry is removed at once.
    if (!found->channel->IsConnected()) {
        sessions.erase(found);
        return;
    }
    // The debugger has exited inside a request, and the calling thread sends the session's
    // last message next ("terminated", after the answer): the session leaves once it is written.
    found->leaving = true;
    // Only a send from this same thread counts as the last answer in OnSessionSent; sends from
    // other threads leave the entry in place.
    found->answeringThread = std::this_thread::get_id();
    found->leaveDeadline = Clock::now() + leaveWait;
}

void SocketServer::OnSessionSent(int sessionId)
{
    std::lock_guard<std::mutex> lock(sessionsMutex);
    const std::thread::id sender = std::this_thread::get_id();
    // An entry is removed only when all three match: it is leaving, the sender is its answering
    // thread, and the id is its own.
    std::erase_if(sessions, [sessionId, sender](const Served& served) {
        return served.leaving && served.answeringThread == sender && served.session->GetSessionId() == sessionId;
    });
}

}  // namespace Dap

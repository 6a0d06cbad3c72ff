#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "channel/Channel.h"
#include "channel/ChannelHandler.h"
#include "channel/ChannelThread.h"
#include "common/DebugOption.h"
#include "core/MessageBuffer.h"
#include "core/SessionHandler.h"
#include "debugger/Debugger.h"
#include "debugger/DebuggerMessageHandler.h"

namespace Dap {

// Joins one channel to one debugger for the life of one DAP client: frames the client's
// bytes, hands each request to the debugger on a message thread of its own, and sends
// what the debugger answers as framed JSON.
class DebugSession : public DebuggerMessageHandler,
                     public ChannelHandler,
                     public std::enable_shared_from_this<DebugSession> {
public:
    DebugSession(const std::shared_ptr<Channel>& channel, const std::shared_ptr<Debugger>& debugger,
        const DebugOption& option);
    ~DebugSession() override = default;

    // Makes the session the debugger's message handler and the channel's handler.
    void Init();
    void SetSessionHandler(std::weak_ptr<SessionHandler> handler);
    // False when the console channel could not be opened; the session is then stopped.
    bool Start();
    void Stop();

    void OnDebuggerResponse(const Protocol::Response& response) override;
    void OnDebuggerEvent(const Protocol::Event& event) override;
    void OnDebuggerRequest(const Protocol::Request& request) override;
    void OnDebuggerError(const int& code, const std::string& message) override;
    void OnDebuggerExit(const int& exitCode) override;

    void OnChannelData(const int& channelId, const std::string& data) override;
    void OnChannelError(const int& channelId, int code, const std::string& message) override;
    void OnChannelClose(const int& channelId) override;
    bool OnChannelInputEnd(const int& channelId) override;

    int GetSessionId() const { return sessionId; }
    // True once a Stop has run to its end. isRunning is cleared at the start of Stop, for
    // the message thread; whoever ends the process waits for this instead, so that no
    // thread of the session still works while the process-wide services are torn down.
    bool HasStopped() const { return hasStopped; }

    std::atomic<bool> isRunning{false};
    // Set on the loop thread once the client has ended its input; the message thread then
    // answers what is buffered and closes the channel.
    std::atomic<bool> inputEnded{false};

private:
    static void OnMessageBuffer(std::shared_ptr<DebugSession> session);
    static void CloseWhenStuck(std::shared_ptr<DebugSession> session);
    void Dispatch(std::unique_ptr<Protocol::ProtocolMessage> message);
    void SendText(std::optional<std::string> message, const std::string& kind);
    std::shared_ptr<SessionHandler> LiveSessionHandler();

    std::shared_ptr<Channel> channel;
    std::shared_ptr<Debugger> debugger;
    DebugOption debugOption;
    std::mutex sessionHandlerMutex;
    std::weak_ptr<SessionHandler> sessionHandler;
    std::shared_ptr<ChannelThread> channelThread;
    std::mutex sendMutex;
    int32_t sessionId;
    MessageBuffer messageBuffer;
    std::unique_ptr<std::thread> messageThread;
    std::mutex wakeMutex;
    std::condition_variable wakeCondition;
    std::mutex exitMutex;
    std::condition_variable exitCondition;
    bool messageThreadEnded = true;
    // Messages the message thread has handled, for telling a slow request from a stuck one.
    std::atomic<uint64_t> messagesHandled{0};
    std::atomic<bool> hasStopped{false};
    // Set when the debugger has exited in console mode.
    std::atomic<bool> debuggerExited{false};
    const int stopWaitMs = 3000;
};

}  // namespace Dap

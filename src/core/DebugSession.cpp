#include "core/DebugSession.h"

#include <chrono>
#include <exception>

#include "common/Log.h"
#include "common/LogMask.h"
#include "platform/AlternateSignalStack.h"
#include "protocol/EventManager.h"
#include "protocol/MessageText.h"
#include "protocol/RequestManager.h"
#include "protocol/ResponseManager.h"

namespace Dap {
namespace {

constexpr auto IDLE_WAIT = std::chrono::milliseconds(5);
// How long the message thread may answer nothing after the client has ended its input.
constexpr auto STUCK_WAIT = std::chrono::seconds(10);

// Sessions are numbered 1, 2, ..., 2147483646, 0, 1, ... in the order they are made.
int32_t NextSessionId()
{
    static std::mutex mutex;
    static int32_t counter = 1;
    std::lock_guard<std::mutex> lock(mutex);
    int32_t id = counter % 2147483647;
    counter = id + 1;
    return id;
}

// The tree is freed once its text is written, before the text is logged and sent:
// for a large message it outweighs the copies of the text that they take.
std::optional<std::string> TextOf(std::optional<nlohmann::json> json)
{
    if (!json) {
        return std::nullopt;
    }
    std::string text = Protocol::MessageText(*json);
    json.reset();
    return text;
}

}  // namespace

DebugSession::DebugSession(const std::shared_ptr<Channel>& channel, const std::shared_ptr<Debugger>& debugger,
    const DebugOption& option)
    : channel(channel), debugger(debugger), debugOption(option), sessionId(NextSessionId())
{
}

void DebugSession::Init()
{
    debugger->messageHandler = shared_from_this();
    channel->SetHandler(shared_from_this());
}

void DebugSession::SetSessionHandler(std::weak_ptr<SessionHandler> handler)
{
    std::lock_guard<std::mutex> lock(sessionHandlerMutex);
    sessionHandler = std::move(handler);
}

std::shared_ptr<SessionHandler> DebugSession::LiveSessionHandler()
{
    std::lock_guard<std::mutex> lock(sessionHandlerMutex);
    return sessionHandler.lock();
}

bool DebugSession::Start()
{
    RequestManager::GetInstance().Init();
    ResponseManager::GetInstance().Init();
    EventManager::GetInstance().Init();
    debugger->Start();
    isRunning = true;
    if (debugOption.channelType == DebugOption::CHANNEL_STD) {
        channelThread = CreateChannelThread(channel);
        if (!channelThread->Start()) {
            LOGE("Session start failed, the console channel could not be opened, sessionId = ", sessionId);
            Stop();
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(exitMutex);
        messageThreadEnded = false;
    }
    messageThread = std::make_unique<std::thread>(StartThread(OnMessageBuffer, shared_from_this()));
    messageThread->detach();
    LOGI("Session start, sessionId = ", sessionId);
    return true;
}

void DebugSession::Stop()
{
    isRunning = false;
    wakeCondition.notify_all();
    {
        std::unique_lock<std::mutex> lock(exitMutex);
        exitCondition.wait_for(lock, std::chrono::milliseconds(stopWaitMs), [this] { return messageThreadEnded; });
    }
    channel->Close();
    if (channelThread) {
        channelThread->Stop();
    }
    debugger->Stop();
    LOGI("Session stop, sessionId = ", sessionId);
    hasStopped = true;
}

void DebugSession::OnMessageBuffer(std::shared_ptr<DebugSession> session)
{
    LOGI("OnMessageThread start.");
    while (session->isRunning) {
        // Read before the buffer: once the end of input is seen, every byte is in the buffer.
        const bool inputEnded = session->inputEnded;
        std::unique_ptr<Protocol::ProtocolMessage> message = session->messageBuffer.Pop();
        if (message) {
            session->Dispatch(std::move(message));
            ++session->messagesHandled;
            if (session->debuggerExited) {
                // "disconnect" was answered: nothing the client sends later is handled,
                // and the session ends with the channel's close.
                session->channel->CloseSoon();
                break;
            }
            continue;
        }
        if (inputEnded && !session->messageBuffer.MayHoldFrame()) {
            // Every request the client sent is handled; one that waits for the client's answer
            // to a reverse request is answered now, as no answer can come any more. The
            // session then ends with the channel's close.
            session->debugger->OnClientInputEnd();
            session->channel->CloseSoon();
            break;
        }
        std::unique_lock<std::mutex> lock(session->wakeMutex);
        session->wakeCondition.wait_for(lock, IDLE_WAIT);
    }
    // Logged before the end is signalled: once Stop has seen it, the program may end.
    LOGI("OnMessageThread eixted.");
    {
        std::lock_guard<std::mutex> lock(session->exitMutex);
        session->messageThreadEnded = true;
    }
    session->exitCondition.notify_all();
}

// An exception out of the debugger must not end the process either; the request is
// then left without an answer.
void DebugSession::Dispatch(std::unique_ptr<Protocol::ProtocolMessage> message)
{
    try {
        if (message->type == Protocol::MessageType::REQUEST) {
            std::unique_ptr<Protocol::Request> request(dynamic_cast<Protocol::Request*>(message.get()));
            if (!request) {
                LOGE("Pop request, request is null.");
                return;
            }
            message.release();
            LOGI("Pop request, command = ", request->command, ", seq = ", request->seq);
            if (debugger->OnDapRequest(std::move(request)) == -1) {
                LOGE("Request is not supported.");
            }
        } else if (message->type == Protocol::MessageType::RESPONSE) {
            std::unique_ptr<Protocol::Response> response(dynamic_cast<Protocol::Response*>(message.get()));
            if (!response) {
                LOGE("Pop response, response is null.");
                return;
            }
            message.release();
            LOGI("Pop response, command = ", response->command, ", seq = ", response->seq,
                ", request_seq = ", response->request_seq);
            debugger->OnDapResponse(std::move(response));
        } else {
            LOGE("Unidentified message type.");
        }
    } catch (const std::exception& e) {
        LOGE("Message handling failed, what: ", e.what());
    } catch (...) {
        LOGE("Message handling failed.");
    }
}

void DebugSession::SendText(std::optional<std::string> message, const std::string& kind)
{
    if (!message) {
        LOGE("JSON converted from ", kind, " has no value!");
        return;
    }
    std::string& text = *message;
    LOGI("send ", kind, ": \n", PasswordsMasked{text});
    // The header goes in front of the text in place, so a large answer is not held twice.
    text.insert(0, GetContentLengthHeader(text));
    std::lock_guard<std::mutex> lock(sendMutex);
    channel->Send(text);
}

void DebugSession::OnDebuggerResponse(const Protocol::Response& response)
{
    SendText(ResponseManager::GetInstance().ToText(response), "response");
}

void DebugSession::OnDebuggerEvent(const Protocol::Event& event)
{
    SendText(TextOf(EventManager::GetInstance().ToJson(event)), "event");
}

void DebugSession::OnDebuggerRequest(const Protocol::Request& request)
{
    SendText(TextOf(RequestManager::GetInstance().ToJson(request)), "request");
}

void DebugSession::OnDebuggerError(const int& code, const std::string& message)
{
    LOGI("Error occurred: ", code, " , ", message);
}

// The server ends a socket session itself; a console session ends once the request
// that ended the debugger is done.
void DebugSession::OnDebuggerExit(const int& exitCode)
{
    if (auto handler = LiveSessionHandler()) {
        LOGI("DebugSession session ", sessionId, ": debugger exited, exit code is ", exitCode, ", session closed");
        handler->OnSessionClosed(sessionId);
        return;
    }
    LOGI("DebugSession session ", sessionId, ": debugger exited, exit code is ", exitCode, ", session ends");
    debuggerExited = true;
}

void DebugSession::OnChannelData(const int& channelId, const std::string& data)
{
    LOGI("channel ", channelId, " receive data: \n", PasswordsMasked{data});
    messageBuffer.Append(data);
    wakeCondition.notify_all();
}

void DebugSession::OnChannelError(const int& channelId, int code, const std::string& message)
{
    if (code != 0) {
        LOGE("channel ", channelId, ": ChannelError(", code, "): ", message);
    } else {
        LOGI("channel ", channelId, ": ChannelError(", code, "): ", message);
    }
}

// The client has ended its side: what it sent before is still answered, and the
// message thread then closes the channel, which stops the session.
bool DebugSession::OnChannelInputEnd(const int& channelId)
{
    LOGI("DebugSession channel ", channelId, " input ended");
    inputEnded = true;
    wakeCondition.notify_all();
    StartThread(CloseWhenStuck, shared_from_this()).detach();
    return true;
}

// A request that never finishes must not keep the program alive once the client has
// gone: while the message thread goes on answering it is left to end by itself, but
// when it has answered nothing for a while the channel is closed as if nothing were
// left to answer.
void DebugSession::CloseWhenStuck(std::shared_ptr<DebugSession> session)
{
    uint64_t handled = session->messagesHandled;
    std::unique_lock<std::mutex> lock(session->exitMutex);
    while (!session->exitCondition.wait_for(lock, STUCK_WAIT, [&session] { return session->messageThreadEnded; })) {
        if (session->messagesHandled == handled) {
            lock.unlock();
            LOGE("DebugSession session ", session->sessionId, ": a request is still running after the end of input, "
                "the channel is closed");
            session->channel->CloseSoon();
            return;
        }
        handled = session->messagesHandled;
    }
}

void DebugSession::OnChannelClose(const int& channelId)
{
    LOGI("DebugSession channel ", channelId, " closed");
    Stop();
    if (auto handler = LiveSessionHandler()) {
        LOGI("DebugSession session ", sessionId, ": channel closed, session closed");
        handler->OnSessionClosed(sessionId);
    }
}

}  // namespace Dap

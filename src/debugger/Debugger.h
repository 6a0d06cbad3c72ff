#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "debugger/DebuggerMessageHandler.h"
#include "protocol/LifecycleResponses.h"
#include "protocol/ProtocolMessage.h"

namespace Dap {

class TimeTravelDebugManager;

// The debugger a session drives: the session hands it every request and every client
// response on its message thread; the debugger answers through its message handler.
class Debugger {
public:
    static constexpr int32_t DEBUGGEE_RUNNING = 0;
    static constexpr int32_t DEBUGGEE_STOPPED = 1;
    static constexpr int32_t DEBUGGEE_NOT_RUNNING = 2;

    Debugger() = default;
    virtual ~Debugger() = default;
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    // -1 when the request's command is not served, another negative number when it is
    // refused otherwise (before "initialize", or arguments that could not be read).
    virtual int OnDapRequest(std::unique_ptr<Protocol::Request> request) = 0;
    virtual void OnDapResponse(std::unique_ptr<Protocol::Response>) {}
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void SendResponse(const Protocol::Response& response);
    virtual void SendEvent(const Protocol::Event& event);
    virtual void SendRequest(const Protocol::Request& request);

    // The seq of the next response or event: one numbering per debugger, 1 to 1000000
    // and round again, safe from any sending thread.
    uint32_t NextSeq();

    // The client's last runInTerminal response, handed from the message thread to the
    // launch handler's waiting thread whole.
    void SetRunInTerminalResponse(const Protocol::RunInTerminalResponse& response);
    Protocol::RunInTerminalResponse GetRunInTerminalResponse();

    // A request answered from another thread once its operation has returned (a launch
    // that waits for the client's runInTerminal answer) holds one of these, taken on the
    // message thread, until its answer is sent.
    class DeferredAnswer {
    public:
        explicit DeferredAnswer(Debugger& debugger);
        ~DeferredAnswer();
        DeferredAnswer(const DeferredAnswer&) = delete;
        DeferredAnswer& operator=(const DeferredAnswer&) = delete;

    private:
        Debugger& debugger;
    };
    // Called on the message thread once the client has ended its input and every request
    // it sent has been handled: no answer to a reverse request can come any more, so what
    // waits for one gives up. Returns when every deferred answer has been sent.
    void OnClientInputEnd();
    bool HasClientInputEnded() const { return clientInputEnded; }

    std::shared_ptr<DebuggerMessageHandler> messageHandler;
    // Written by the event-listener thread, read by the message thread.
    std::atomic<int32_t> debuggeeState{DEBUGGEE_NOT_RUNNING};
    std::shared_ptr<TimeTravelDebugManager> timeTravelManager;
    int32_t adapterLanguage = 0;
    bool initialized = false;

protected:
    uint32_t seqCounter = 0;

private:
    std::mutex seqMutex;
    std::mutex runInTerminalMutex;
    Protocol::RunInTerminalResponse runInTerminalResponse;
    std::atomic<bool> clientInputEnded{false};
    std::mutex deferredMutex;
    std::condition_variable deferredSent;
    int deferredAnswers = 0;
};

}  // namespace Dap

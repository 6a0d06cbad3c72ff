/*
 * Keeps a copy of each response, event and request a debugger hands over, in arrival order,
 * guarded by one mutex. A condition variable wakes any thread blocked in WaitFor when a message
 * arrives. Copies are made by trying a fixed list of concrete types, and a message of any other
 * type is stored as a null pointer. Exit notices go to their own list, each paired with the number
 * of messages stored before it, so a test can place the exit between two messages. Errors are
 * dropped.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "debugger/DebuggerMessageHandler.h"
#include "protocol/Events.h"
#include "protocol/ExecutionResponses.h"
#include "protocol/InspectionResponses.h"
#include "protocol/LifecycleRequests.h"
#include "protocol/LifecycleResponses.h"

namespace Dap::Test {

// A session stand-in that keeps a copy of every message a debugger sends, in
// order, and lets a test wait for one; the exit notices are kept as well.
class RecordingHandler : public DebuggerMessageHandler {
public:
    using Message = std::shared_ptr<const Protocol::ProtocolMessage>;
    using Predicate = std::function<bool(const Protocol::ProtocolMessage&)>;

    void OnDebuggerResponse(const Protocol::Response& response) override { Keep(CopyOf(response)); }
    void OnDebuggerEvent(const Protocol::Event& event) override { Keep(CopyOf(event)); }
    void OnDebuggerRequest(const Protocol::Request& request) override { Keep(CopyOf(request)); }
    void OnDebuggerError(const int&, const std::string&) override {}
    void OnDebuggerExit(const int& exitCode) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The count marks where the notice falls: with 4 messages stored, the pair is {code, 4},
        // so the message at index 4 came right after the exit.
        exitCodes_.push_back({exitCode, messages_.size()});
    }

    // The first message from position `from` on that satisfies the predicate, waiting up to the timeout.
    template <typename T>
    std::shared_ptr<const T> WaitFor(const std::function<bool(const T&)>& predicate = nullptr, size_t from = 0,
        std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        std::shared_ptr<const T> found;
        // The scan reruns from `from` on every wake-up and stops at the first message that has the
        // type and passes the predicate. On timeout the result is null, and a zero timeout checks
        // once without waiting.
        changed_.wait_for(lock, timeout, [&] {
            for (size_t i = from; i < messages_.size() && !found; ++i) {
                auto typed = std::dynamic_pointer_cast<const T>(messages_[i]);
                if (typed && (!predicate || predicate(*typed))) {
                    found = typed;
                }
            }
            return found != nullptr;
        });
        return found;
    }

    std::vector<Message> Messages()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A copy is returned, so the caller can walk it without holding the lock.
        return messages_;
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_.size();
    }

    // Exit codes with the number of messages sent before each notice.
    std::vector<std::pair<int, size_t>> ExitCodes()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return exitCodes_;
    }

private:
    // Each candidate type is tried by dynamic_cast in turn, recursing over Rest, and the copy is
    // built as that concrete type so its own fields are kept; with no match the result is null.
    template <typename Base, typename First, typename... Rest>
    static Message CopyAs(const Base& message)
    {
        if (const auto* typed = dynamic_cast<const First*>(&message)) {
            return std::make_shared<First>(*typed);
        }
        if constexpr (sizeof...(Rest) > 0) {
            return CopyAs<Base, Rest...>(message);
        } else {
            return nullptr;
        }
    }

    static Message CopyOf(const Protocol::Response& response)
    {
        return CopyAs<Protocol::Response, Protocol::InitializeResponse, Protocol::LaunchResponse,
            Protocol::ContinueResponse, Protocol::PauseResponse, Protocol::NextResponse, Protocol::StepInResponse,
            Protocol::StepOutResponse, Protocol::ThreadsResponse, Protocol::ConfigurationDoneResponse,
            Protocol::DisconnectResponse>(response);
    }

    static Message CopyOf(const Protocol::Event& event)
    {
        return CopyAs<Protocol::Event, Protocol::InitializedEvent, Protocol::StoppedEvent, Protocol::ContinuedEvent,
            Protocol::ExitedEvent, Protocol::TerminatedEvent, Protocol::OutputEvent, Protocol::BreakpointEvent>(event);
    }

    static Message CopyOf(const Protocol::Request& request)
    {
        return CopyAs<Protocol::Request, Protocol::RunInTerminalRequest>(request);
    }

    void Keep(Message message)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(std::move(message));
        // The notice is sent while the lock is held, right after the push, so every waiter's next
        // scan sees the new message.
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
    std::vector<std::pair<int, size_t>> exitCodes_;
};

}  // namespace Dap::Test

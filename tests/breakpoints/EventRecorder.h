#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "debugger/DebuggerMessageHandler.h"
#include "protocol/Events.h"

namespace Dap::Test {

// A session stand-in that keeps a copy of the stopped, breakpoint and output events
// a debugger sends and the command and success of each response.
class EventRecorder : public DebuggerMessageHandler {
public:
    struct Answer {
        std::string command;
        bool success = false;
    };

    void OnDebuggerResponse(const Protocol::Response& response) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back({response.command, response.success});
    }

    void OnDebuggerEvent(const Protocol::Event& event) override
    {
        Keep<Protocol::StoppedEvent>(event) || Keep<Protocol::BreakpointEvent>(event) ||
            Keep<Protocol::OutputEvent>(event);
    }

    void OnDebuggerError(const int&, const std::string&) override {}
    void OnDebuggerExit(const int&) override {}

    // The first event of class T not taken yet that satisfies the predicate, waiting up to
    // the bound; it is taken, so the next call finds a later one.
    template <typename T>
    std::shared_ptr<const T> Take(const std::function<bool(const T&)>& predicate = nullptr,
        std::chrono::milliseconds bound = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        std::shared_ptr<const T> found;
        changed_.wait_for(lock, bound, [&] {
            for (Entry& entry : events_) {
                auto typed = std::dynamic_pointer_cast<const T>(entry.event);
                if (!entry.taken && typed && (!predicate || predicate(*typed))) {
                    entry.taken = true;
                    found = typed;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    std::vector<Answer> Answers()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return answers_;
    }

private:
    struct Entry {
        std::shared_ptr<const Protocol::Event> event;
        bool taken = false;
    };

    template <typename T>
    bool Keep(const Protocol::Event& event)
    {
        const auto* typed = dynamic_cast<const T*>(&event);
        if (typed == nullptr) {
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({std::make_shared<T>(*typed)});
        changed_.notify_all();
        return true;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> events_;
    std::vector<Answer> answers_;
};

}  // namespace Dap::Test

#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "channel/Channel.h"

namespace Dap {

// The thread that connects one channel on an event loop of its own and then runs that
// loop until the channel closes or Stop is called. The loop is closed and freed once
// its run has ended.
class ChannelThread : public std::enable_shared_from_this<ChannelThread> {
public:
    explicit ChannelThread(std::shared_ptr<Channel> channel);
    // The loop thread owns the object while it runs, so nothing is left to stop here.
    ~ChannelThread() = default;
    ChannelThread(const ChannelThread&) = delete;
    ChannelThread& operator=(const ChannelThread&) = delete;

    // Starts the thread and waits up to 3000 ms for the channel to connect; true when it did.
    bool Start();
    // On the loop thread: closes the channel and ends the loop's run.
    bool Stop();
    bool IsRunning();
    int GetLoopId();

private:
    enum class StartState { PENDING, CONNECTED, FAILED };

    static void OnLoopThread(std::shared_ptr<ChannelThread> self);
    void Signal(StartState state);

    std::atomic<bool> isRunning{false};
    std::unique_ptr<std::thread> thread;
    std::shared_ptr<Channel> channel;
    std::mutex mutex;
    std::condition_variable condition;
    StartState startState = StartState::PENDING;
    const int startWaitMs = 3000;
    int loopId;
};

std::shared_ptr<ChannelThread> CreateChannelThread(std::shared_ptr<Channel> channel);

}  // namespace Dap

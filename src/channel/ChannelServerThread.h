#pragma once

#include <uv.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "channel/ChannelServer.h"

namespace Dap {

// The thread that starts one channel server on an event loop of its own and runs that
// loop until Stop. The loop is closed and freed once its run has ended; Stop from
// another thread returns only then.
class ChannelServerThread : public std::enable_shared_from_this<ChannelServerThread> {
public:
    // server must not be empty; it is given the loop of this thread.
    explicit ChannelServerThread(std::shared_ptr<ChannelServer> server);
    // A running loop thread owns the object, so only a loop that never ran is left to free.
    ~ChannelServerThread();
    ChannelServerThread(const ChannelServerThread&) = delete;
    ChannelServerThread& operator=(const ChannelServerThread&) = delete;

    // Starts the thread and waits up to 3000 ms for the server to listen; true when it does.
    bool Start();
    // Stops the server, which closes its channels, and ends the loop's run.
    bool Stop();
    bool IsRunning();
    int GetLoopId();

private:
    static void OnLoopThread(std::shared_ptr<ChannelServerThread> self);
    static void StopAsyncCb(uv_async_t* handle);
    bool StartOnLoop();
    void StopOnLoop();
    void SetState(bool running, bool alive);

    std::atomic<bool> isRunning{false};
    std::unique_ptr<std::thread> thread;
    std::shared_ptr<ChannelServer> server;
    std::mutex mutex;
    std::condition_variable condition;
    const int startWaitMs = 3000;
    int loopId;
    // Guarded by mutex.
    bool threadAlive = false;
    bool startDone = false;
    bool stopRequested = false;
    std::thread::id loopThreadId;
    // Wakes the loop to stop from another thread.
    uv_async_t stopHandle{};
};

std::shared_ptr<ChannelServerThread> CreateChannelServerThread(std::shared_ptr<ChannelServer> server);

}  // namespace Dap

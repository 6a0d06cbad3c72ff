/*
 * Runs a channel server on its own libuv loop and detached thread. Start launches the thread and
 * waits a bounded time for StartOnLoop to finish. The loop then runs until the stop async handle,
 * fired by Stop, stops the server and the loop. A mutex and condition pass the running, alive and
 * start-done flags between threads.
 */
#include "channel/ChannelServerThread.h"

#include <chrono>

#include "channel/ChannelCallbacks.h"
#include "channel/IdGenerator.h"
#include "channel/LoopManager.h"
#include "common/Log.h"
#include "platform/AlternateSignalStack.h"

namespace Dap {

ChannelServerThread::ChannelServerThread(std::shared_ptr<ChannelServer> server)
    : server(std::move(server)), loopId(NextId(GetLoopIdGenerator()))
{
    // The server is bound to this loop before it can start, and the loop exists from construction.
    this->server->SetLoopId(loopId);
    LoopManager::GetInstance().CreateLoop(loopId);
}

ChannelServerThread::~ChannelServerThread()
{
    // Once a thread has been started, that thread closes the loop when it ends.
    if (!thread) {
        LoopManager::GetInstance().Close(loopId);
    }
}

std::shared_ptr<ChannelServerThread> CreateChannelServerThread(std::shared_ptr<ChannelServer> server)
{
    return std::make_shared<ChannelServerThread>(std::move(server));
}

bool ChannelServerThread::IsRunning()
{
    return isRunning;
}

int ChannelServerThread::GetLoopId()
{
    return loopId;
}

void ChannelServerThread::SetState(bool running, bool alive)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        isRunning = running;
        threadAlive = alive;
        startDone = true;
    }
    condition.notify_all();
}

bool ChannelServerThread::StartOnLoop()
{
    uv_loop_t* loop = LoopManager::GetInstance().GetLoop(loopId);
    if (loop == nullptr || uv_async_init(loop, &stopHandle, StopAsyncCb) != 0) {
        return false;
    }
    stopHandle.data = this;
    // A server that is already running is not started again; the stop handle is closed and the
    // start fails.
    if (server->IsRunning() || !server->Start()) {
        uv_close(reinterpret_cast<uv_handle_t*>(&stopHandle), CloseDoneCb);
        return false;
    }
    return true;
}

void ChannelServerThread::OnLoopThread(std::shared_ptr<ChannelServerThread> self)
{
    LoopManager& loops = LoopManager::GetInstance();
    bool started = self->StartOnLoop();
    if (started) {
        self->SetState(true, true);
        loops.Run(self->loopId);
    }
    // Closed before anyone hears of the end, so that a new start finds no old handle.
    if (loops.Close(self->loopId) != 0) {
        LOGE("loop ", self->loopId, " could not be closed.");
    }
    self->SetState(false, false);
}

bool ChannelServerThread::Start()
{
    std::unique_lock<std::mutex> lock(mutex);
    if (isRunning) {
        return true;
    }
    // Waits for an earlier loop thread to finish closing its loop before a new thread starts.
    condition.wait(lock, [this] { return !threadAlive; });
    threadAlive = true;
    startDone = false;
    stopRequested = false;
    // The thread holds a shared pointer to this object, so the object must be owned by a
    // shared_ptr, as CreateChannelServerThread makes it.
    thread = std::make_unique<std::thread>(StartThread(OnLoopThread, shared_from_this()));
    // Taken before detach, after which the thread object no longer has the id; Stop compares
    // against it.
    loopThreadId = thread->get_id();
    thread->detach();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startWaitMs);
    // If the deadline passes first, false is returned even though the thread may still start.
    condition.wait_until(lock, deadline, [this] { return startDone; });
    return isRunning;
}

void ChannelServerThread::StopAsyncCb(uv_async_t* handle)
{
    static_cast<ChannelServerThread*>(handle->data)->StopOnLoop();
}

void ChannelServerThread::StopOnLoop()
{
    server->Stop();
    uv_close(reinterpret_cast<uv_handle_t*>(&stopHandle), CloseDoneCb);
    LoopManager::GetInstance().Stop(loopId);
    isRunning = false;
}

bool ChannelServerThread::Stop()
{
    std::unique_lock<std::mutex> lock(mutex);
    if (!isRunning) {
        return true;
    }
    // On the loop thread the wait would never end, because that thread clears threadAlive itself,
    // so it stops directly.
    const bool onLoop = std::this_thread::get_id() == loopThreadId;
    if (!stopRequested) {
        stopRequested = true;
        if (onLoop) {
            lock.unlock();
            StopOnLoop();
            return true;
        }
        // uv_async_send may be called from any thread; a second Stop only waits.
        uv_async_send(&stopHandle);
    }
    if (!onLoop) {
        // Returns only after the loop thread has closed its loop and cleared its flags.
        condition.wait(lock, [this] { return !threadAlive; });
    }
    return true;
}

}  // namespace Dap

/*
 * Runs one channel on a loop of its own. The constructor takes a fresh loop id, hands it to the
 * channel and registers the loop. Start launches a detached thread that connects the channel,
 * reports the outcome through startState and the condition variable, runs the loop, and closes the
 * loop when the run ends. The thread holds a shared_ptr to the object, so the object lives until
 * then.
 */
#include "channel/ChannelThread.h"

#include <chrono>

#include "channel/IdGenerator.h"
#include "channel/LoopManager.h"
#include "common/Log.h"
#include "platform/AlternateSignalStack.h"

namespace Dap {

ChannelThread::ChannelThread(std::shared_ptr<Channel> channel)
    : channel(std::move(channel)), loopId(NextId(GetLoopIdGenerator()))
{
    if (this->channel) {
        this->channel->SetLoopId(loopId);
    }
    LoopManager::GetInstance().CreateLoop(loopId);
}

std::shared_ptr<ChannelThread> CreateChannelThread(std::shared_ptr<Channel> channel)
{
    return std::make_shared<ChannelThread>(std::move(channel));
}

bool ChannelThread::IsRunning()
{
    return isRunning;
}

int ChannelThread::GetLoopId()
{
    return loopId;
}

void ChannelThread::Signal(StartState state)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        startState = state;
        // isRunning is set under the same lock as the state, before the waiter wakes, so Start
        // never sees CONNECTED with isRunning still false.
        isRunning = state == StartState::CONNECTED;
    }
    condition.notify_all();
}

void ChannelThread::OnLoopThread(std::shared_ptr<ChannelThread> self)
{
    // A channel that is already connected is not taken over; the failure is still signalled so
    // that Start stops waiting.
    if (!self->channel || self->channel->IsConnected()) {
        self->Signal(StartState::FAILED);
        return;
    }
    bool connected = self->channel->Connect();
    self->Signal(connected ? StartState::CONNECTED : StartState::FAILED);
    LoopManager& loops = LoopManager::GetInstance();
    if (connected) {
        loops.Run(self->loopId);
    }
    self->isRunning = false;
    if (loops.Close(self->loopId) != 0) {
        LOGE("loop ", self->loopId, " could not be closed.");
    }
}

bool ChannelThread::Start()
{
    if (isRunning) {
        return true;
    }
    std::unique_lock<std::mutex> lock(mutex);
    startState = StartState::PENDING;
    thread = std::make_unique<std::thread>(StartThread(OnLoopThread, shared_from_this()));
    thread->detach();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startWaitMs);
    // The predicate guards against spurious wakeups. On timeout the state is still PENDING, so
    // Start returns false.
    condition.wait_until(lock, deadline, [this] { return startState != StartState::PENDING; });
    return startState == StartState::CONNECTED;
}

bool ChannelThread::Stop()
{
    if (!isRunning.exchange(false)) {
        return true;
    }
    if (channel) {
        channel->Close();
    }
    LoopManager::GetInstance().Stop(loopId);
    return true;
}

}  // namespace Dap

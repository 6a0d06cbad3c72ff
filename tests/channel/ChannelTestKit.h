#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "channel/Channel.h"
#include "channel/ChannelCallbacks.h"
#include "channel/LoopManager.h"

namespace Dap::Test {

// A channel over one end of a socket pair, opened as a libuv pipe, so that the tests
// reach the channel base through a real stream without touching the test's own stdio.
class SocketPairChannel : public Channel {
public:
    explicit SocketPairChannel(int fd) : Channel(TYPE_PIPE), fd(fd) {}

    bool Connect() override
    {
        uv_loop_t* loop = LoopManager::GetInstance().GetLoop(loopId);
        if (!InitAsync() || uv_pipe_init(loop, &pipe, 0) != 0 || uv_pipe_open(&pipe, fd) != 0) {
            CloseHandles();
            return false;
        }
        pipe.data = this;
        uv_read_start(reinterpret_cast<uv_stream_t*>(&pipe), AllocBufferCb, StdReadCb);
        isConnected = true;
        return true;
    }

    bool Close() override
    {
        if (isConnected.exchange(false)) {
            CloseHandles();
            NotifyClose();
        }
        return true;
    }

    int WriteData(const std::string& data) override
    {
        return WriteStream(reinterpret_cast<uv_stream_t*>(&pipe), data);
    }

private:
    void CloseHandles()
    {
        CloseAsync();
        CloseUvHandle(reinterpret_cast<uv_handle_t*>(&pipe));
    }

    uv_pipe_t pipe{};
    int fd;
};

// Counts what a channel reports and lets a test wait for the close.
class RecordingHandler : public ChannelHandler {
public:
    void OnChannelData(const int&, const std::string& bytes) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        data += bytes;
    }
    void OnChannelError(const int&, int code, const std::string& message) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back(std::to_string(code) + " " + message);
    }
    void OnChannelClose(const int&) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++closes;
        }
        condition.notify_all();
    }
    bool WaitForClose()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return condition.wait_for(lock, std::chrono::seconds(30), [this] { return closes > 0; });
    }

    std::mutex mutex;
    std::condition_variable condition;
    std::string data;
    std::vector<std::string> errors;
    int closes = 0;
};

// Polls until the loop thread has closed and unregistered its loop, which libuv only
// allows once every handle of the loop is closed.
inline bool WaitForLoopClosed(int loopId)
{
    for (int i = 0; i < 3000 && LoopManager::GetInstance().HasLoop(loopId); ++i) {
        usleep(10000);
    }
    return !LoopManager::GetInstance().HasLoop(loopId);
}

}  // namespace Dap::Test

#pragma once

#include <uv.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "channel/ChannelHandler.h"

namespace Dap {

// One bidirectional byte stream on a libuv event loop. All libuv work happens on the
// loop's thread; Send is the one operation that other threads call. Handles are
// members, so a channel must have finished closing before it is destroyed.
class Channel {
public:
    static constexpr int32_t TYPE_STD = 0;
    static constexpr int32_t TYPE_SOCKET = 1;
    static constexpr int32_t TYPE_PIPE = 2;
    static constexpr int32_t TYPE_PROCESS = 3;

    explicit Channel(int32_t type);
    virtual ~Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    virtual bool IsConnected();
    // Loop thread: opens the stream and starts reading; true when connected.
    virtual bool Connect() = 0;
    // Loop thread: closes the handles and tells the handler once; always true.
    virtual bool Close() = 0;
    // Loop thread: queues data for writing; 0 or the failure code, which the handler is told.
    virtual int WriteData(const std::string& data) = 0;
    // Any thread but the loop thread: hands data to the loop thread and returns once it
    // is written, or at once when the channel is not connected or closes meanwhile.
    virtual void Send(const std::string& data);
    virtual void SetHandler(std::shared_ptr<ChannelHandler> newHandler);
    virtual int GetId();
    virtual int GetChannelType();
    virtual void NotifyData(const std::string& data);
    virtual void NotifyError(const int& code, const std::string& message);
    virtual void NotifyClose();
    // Loop thread, at the end of the peer's input: closes the channel unless its handler
    // will do so later.
    void EndInput();
    // Any thread but the loop thread: the channel closes on its loop thread after the
    // sends handed over before; Sends still waiting then are released.
    void CloseSoon();
    // Must come before Connect: the handles are opened on this loop.
    virtual void SetLoopId(const int& newLoopId);
    virtual int GetLoopId();

    // Called by the loop's callbacks when a write finished, failed or was cancelled.
    struct SendTicket;
    void CompleteSend(SendTicket& ticket);

protected:
    virtual int WriteStream(uv_stream_t* stream, const std::string& data);
    virtual int StopRead(uv_stream_t* stream);
    virtual int ShutdownStream(uv_stream_t* stream);
    virtual void CloseUvHandle(uv_handle_t* handle);
    virtual bool InitAsync();
    // Refuses every later Send and releases the waiting ones before the handle closes.
    virtual void CloseAsync();

    std::shared_ptr<ChannelHandler> handler;
    std::atomic<bool> isConnected{false};
    int32_t channelId;
    int32_t loopId = -1;
    int32_t channelType;

private:
    static void AsyncSendCb(uv_async_t* handle);
    void WritePendingSends();

    uv_async_t asyncHandle{};
    std::mutex sendMutex;
    std::condition_variable sendCondition;
    std::deque<std::shared_ptr<SendTicket>> pendingSends;
    bool sendClosed = false;
    bool closeRequested = false;
    // The ticket of the Send being written; WriteStream ties it to the write request.
    std::shared_ptr<SendTicket> writingTicket;
};

// One Send waiting for its bytes to be written; guarded by the channel's send mutex.
struct Channel::SendTicket {
    const std::string* data = nullptr;
    bool done = false;
};

}  // namespace Dap

/*
 * Writes each channel's output on its libuv loop thread while other threads call Send. Send queues
 * a ticket pointing at the caller's string, wakes the loop through the async handle, and blocks
 * until the ticket is done or sending is closed; this keeps that string alive. WritePendingSends
 * on the loop thread drains the queue through WriteData. sendMutex guards the queue,
 * closeRequested and sendClosed. SetLoopId must come before InitAsync, and CloseAsync releases
 * every waiting sender.
 */
#include "channel/Channel.h"

#include <utility>

#include "channel/ChannelCallbacks.h"
#include "channel/IdGenerator.h"
#include "channel/LoopManager.h"
#include "common/LargeBuffer.h"

namespace Dap {

Channel::Channel(int32_t type) : channelId(NextId(GetChannelIdGenerator())), channelType(type) {}

bool Channel::IsConnected()
{
    return isConnected;
}

void Channel::SetHandler(std::shared_ptr<ChannelHandler> newHandler)
{
    handler = std::move(newHandler);
}

int Channel::GetId()
{
    return channelId;
}

int Channel::GetChannelType()
{
    return channelType;
}

void Channel::SetLoopId(const int& newLoopId)
{
    loopId = newLoopId;
}

int Channel::GetLoopId()
{
    return loopId;
}

void Channel::NotifyData(const std::string& data)
{
    if (handler) {
        handler->OnChannelData(channelId, data);
    }
}

void Channel::NotifyError(const int& code, const std::string& message)
{
    if (handler) {
        handler->OnChannelError(channelId, code, message);
    }
}

void Channel::NotifyClose()
{
    if (handler) {
        handler->OnChannelClose(channelId);
    }
}

void Channel::EndInput()
{
    // A handler that reports it has taken the end of input keeps the channel open; without a
    // handler the channel closes.
    if (!handler || !handler->OnChannelInputEnd(channelId)) {
        Close();
    }
}

void Channel::CloseSoon()
{
    std::lock_guard<std::mutex> lock(sendMutex);
    if (!isConnected || sendClosed) {
        return;
    }
    closeRequested = true;
    // Close itself runs on the loop thread, after the sends queued before this call have been
    // written.
    uv_async_send(&asyncHandle);
}

void Channel::Send(const std::string& data)
{
    if (!isConnected || data.empty()) {
        return;
    }
    auto ticket = std::make_shared<SendTicket>();
    ticket->data = &data;
    std::unique_lock<std::mutex> lock(sendMutex);
    if (sendClosed) {
        return;
    }
    pendingSends.push_back(ticket);
    uv_async_send(&asyncHandle);
    // A channel closed meanwhile releases the caller with its data possibly unwritten.
    sendCondition.wait(lock, [this, &ticket] { return ticket->done || sendClosed; });
}

void Channel::AsyncSendCb(uv_async_t* handle)
{
    static_cast<Channel*>(handle->data)->WritePendingSends();
}

void Channel::WritePendingSends()
{
    std::deque<std::shared_ptr<SendTicket>> batch;
    bool closing = false;
    {
        std::lock_guard<std::mutex> lock(sendMutex);
        batch.swap(pendingSends);
        closing = closeRequested;
    }
    // Each sender waits until its ticket is done, so its bytes stay valid until then.
    for (auto& ticket : batch) {
        // WriteStream moves writingTicket into its request. When the ticket is still here
        // afterwards, WriteData did not hand it to an accepted stream write, and the sender is
        // released at once.
        writingTicket = ticket;
        WriteData(*ticket->data);
        if (writingTicket) {
            CompleteSend(*std::exchange(writingTicket, nullptr));
        }
    }
    if (closing) {
        Close();
    }
}

void Channel::CompleteSend(SendTicket& ticket)
{
    {
        std::lock_guard<std::mutex> lock(sendMutex);
        ticket.done = true;
    }
    sendCondition.notify_all();
}

int Channel::WriteStream(uv_stream_t* stream, const std::string& data)
{
    auto* write = new WriteRequest();
    ReserveLarge(write->bytes, data.size());
    write->bytes.assign(data);
    write->channel = this;
    // From here the request holds the ticket, so WritePendingSends does not complete it.
    write->ticket = std::exchange(writingTicket, nullptr);
    write->request.data = write;
    uv_buf_t buf = uv_buf_init(write->bytes.data(), static_cast<unsigned int>(write->bytes.size()));
    int status = uv_write(&write->request, stream, &buf, 1, WriteDoneCb);
    if (status != 0) {
        // libuv calls no callback for a write it refused.
        writingTicket = std::move(write->ticket);
        delete write;
    }
    return status;
}

int Channel::StopRead(uv_stream_t* stream)
{
    return uv_read_stop(stream);
}

int Channel::ShutdownStream(uv_stream_t* stream)
{
    auto* request = new uv_shutdown_t();
    int status = uv_shutdown(request, stream, ShutdownDoneCb);
    if (status != 0) {
        // Freed here because libuv calls no callback for a refused shutdown.
        delete request;
    }
    return status;
}

void Channel::CloseUvHandle(uv_handle_t* handle)
{
    // A handle that was never opened has no loop.
    if (handle->loop != nullptr && !uv_is_closing(handle)) {
        uv_close(handle, CloseDoneCb);
    }
}

bool Channel::InitAsync()
{
    // Needs the loop id set by SetLoopId; false when that loop is unknown or the handle cannot be
    // made.
    uv_loop_t* loop = LoopManager::GetInstance().GetLoop(loopId);
    if (loop == nullptr || uv_async_init(loop, &asyncHandle, AsyncSendCb) != 0) {
        return false;
    }
    asyncHandle.data = this;
    return true;
}

void Channel::CloseAsync()
{
    {
        std::lock_guard<std::mutex> lock(sendMutex);
        sendClosed = true;
        // Dropped tickets stay undone; their senders wake on sendClosed.
        pendingSends.clear();
    }
    sendCondition.notify_all();
    CloseUvHandle(reinterpret_cast<uv_handle_t*>(&asyncHandle));
}

}  // namespace Dap

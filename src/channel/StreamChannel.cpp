/*
 * Drives one libuv stream channel through set-up, connect and close. Connect runs Init, which sets
 * up the async handle and then the stream on the channel's loop, and then either accepts from the
 * server's listening handle or hands off to the subclass's outgoing connect; any failure closes
 * every handle opened so far. The stream's data points back at the Channel so that callbacks can
 * find it, and an accepted channel finds its server through the listening handle's data when it
 * closes.
 */
#include "channel/StreamChannel.h"

#include "channel/ChannelCallbacks.h"
#include "channel/ChannelServer.h"
#include "channel/LoopManager.h"

namespace Dap {

StreamChannel::StreamChannel(int32_t type, uv_stream_t* serverStream, const Texts& texts)
    : HandleOwningChannel(type, texts.write), serverStream(serverStream), texts(texts)
{
}

bool StreamChannel::IsAccepted()
{
    return serverStream != nullptr;
}

bool StreamChannel::Init()
{
    if (!InitAsync()) {
        NotifyError(-1, texts.asyncInitFailed);
        return false;
    }
    uv_loop_t* loop = LoopManager::GetInstance().GetLoop(loopId);
    // A missing loop is reported as UV_ENOMEM, through the same path as a failed stream set-up.
    int status = loop == nullptr ? UV_ENOMEM : InitStream(loop);
    if (status != 0) {
        NotifyError(status, texts.handleInitFailed);
        return false;
    }
    stream.handle.data = static_cast<Channel*>(this);
    return true;
}

bool StreamChannel::Connect()
{
    if (isConnected) {
        return true;
    }
    // A channel whose handles have been closed is not set up again.
    if (HandlesClosed()) {
        return false;
    }
    if (!Init() || !(IsAccepted() ? ConnectAccepted() : ConnectOutgoing())) {
        CloseHandles();
        return false;
    }
    isConnected = true;
    return true;
}

bool StreamChannel::ConnectAccepted()
{
    int status = uv_accept(serverStream, &stream.stream);
    if (status != 0) {
        NotifyError(status, texts.acceptFailed);
        return false;
    }
    status = uv_read_start(&stream.stream, AllocBufferCb, ReadCallback());
    if (status != 0) {
        NotifyError(status, texts.readStartFailed);
        return false;
    }
    return true;
}

bool StreamChannel::Close()
{
    if (!isConnected) {
        return true;
    }
    HandleOwningChannel::Close();
    // Runs on the loop thread that also runs the server, so the server is alive.
    if (IsAccepted()) {
        static_cast<ChannelServer*>(serverStream->data)->RemoveChannel(channelId);
    }
    return true;
}

void StreamChannel::CloseHandles()
{
    CloseAsync();
    // A stream whose loop is still null was never set up, so only a set-up stream that is not yet
    // closing is stopped and shut down before its handle is closed.
    if (stream.handle.loop != nullptr && !uv_is_closing(&stream.handle)) {
        StopRead(&stream.stream);
        ShutdownStream(&stream.stream);
    }
    CloseUvHandle(&stream.handle);
}

uv_stream_t* StreamChannel::OutputStream()
{
    return &stream.stream;
}

}  // namespace Dap

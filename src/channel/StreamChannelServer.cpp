/*
 * Runs a listening libuv stream. Start sets up the listening handle on the server's loop, lets the
 * subclass bind it and then listens, closing the handle again on any failure. Accepted channels
 * come in through AddChannel, which connects them and files them by id under the mutex. WriteData
 * looks a channel up by id and writes through it. Stop closes every channel before the listening
 * handle.
 */
#include "channel/StreamChannelServer.h"

#include "channel/LoopManager.h"

namespace Dap {

StreamChannelServer::StreamChannelServer(int type, const Texts& texts) : ChannelServer(type), texts(texts) {}

int StreamChannelServer::InitServerHandle()
{
    uv_loop_t* loop = LoopManager::GetInstance().GetLoop(loopId);
    const int status = loop == nullptr ? UV_EINVAL : InitStream(loop);
    if (status == 0) {
        // Accepted channels cast this data back to ChannelServer when they close, so the pointer
        // is stored as that type.
        listener.handle.data = static_cast<ChannelServer*>(this);
    }
    return status;
}

void StreamChannelServer::CloseServerHandle()
{
    CloseUvHandle(&listener.handle);
}

bool StreamChannelServer::Start()
{
    if (isRunning) {
        return true;
    }
    int status = InitServerHandle();
    if (status != 0) {
        // Bind reports its own failure, so only set-up and listen are reported here, and with -1;
        // the libuv status itself is kept in startFailure.
        NotifyError(-1, texts.initFailed);
    } else if ((status = Bind()) == 0 && (status = uv_listen(&listener.stream, BACKLOG, ConnectionCallback())) != 0) {
        NotifyError(-1, texts.listenFailed);
    }
    startFailure = status;
    // A failed start closes what it opened, so that the loop can be closed and the
    // server started again.
    if (status != 0) {
        CloseServerHandle();
        return false;
    }
    isRunning = true;
    return true;
}

bool StreamChannelServer::Stop()
{
    if (!isRunning) {
        return true;
    }
    CloseAllChannels();
    CloseServerHandle();
    isRunning = false;
    return true;
}

bool StreamChannelServer::AddChannel(std::shared_ptr<Channel> channel)
{
    // Connecting happens before the lock is taken, so a channel that fails to connect never enters
    // the map.
    if (!channel->Connect()) {
        if (texts.acceptChannelFailed != nullptr) {
            NotifyError(-1, texts.acceptChannelFailed);
        }
        return false;
    }
    const int channelId = channel->GetId();
    bool duplicate = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto& entry = channels[channelId];
        // Only a connected channel under the same id counts as a duplicate; a disconnected one
        // left in the map is replaced.
        duplicate = entry && entry->IsConnected();
        if (!duplicate) {
            channel->SetHandler(channelHandler);
            entry = channel;
        }
    }
    // The rejected channel is closed and the error is sent only after the lock is released.
    if (duplicate) {
        channel->Close();
        NotifyError(-1, texts.duplicateChannel);
        return false;
    }
    NotifyAccepted(channelId);
    return true;
}

int StreamChannelServer::WriteData(const int& channelId, const std::string& data)
{
    // The shared pointer keeps the channel alive for the write even if it is removed from the map
    // meanwhile.
    std::shared_ptr<Channel> channel = GetChannel(channelId);
    if (!channel) {
        NotifyError(-1, texts.channelNotFound);
        return -1;
    }
    return channel->WriteData(data);
}

}  // namespace Dap

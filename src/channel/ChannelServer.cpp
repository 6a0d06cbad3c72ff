/*
 * Shared state of channel servers: id, type, handlers, loop id and a mutex-guarded map of accepted
 * channels by id. Lookups, removal and mass close hold the lock only around the map itself.
 */
#include "channel/ChannelServer.h"

#include "channel/ChannelCallbacks.h"
#include "channel/IdGenerator.h"

namespace Dap {

// Ids come from NextId on the channel server id generator.
ChannelServer::ChannelServer(int type) : serverType(type), serverId(NextId(GetChannelServerIdGenerator())) {}

bool ChannelServer::IsRunning()
{
    return isRunning;
}

std::shared_ptr<Channel> ChannelServer::GetChannel(const int& channelId)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = channels.find(channelId);
    // An unknown id gives nullptr.
    return found == channels.end() ? nullptr : found->second;
}

void ChannelServer::SetChannelHandler(std::shared_ptr<ChannelHandler> newHandler)
{
    channelHandler = std::move(newHandler);
}

void ChannelServer::SetHandler(std::shared_ptr<ChannelServerHandler> newHandler)
{
    handler = std::move(newHandler);
}

int ChannelServer::GetServerType()
{
    return serverType;
}

int ChannelServer::GetId()
{
    return serverId;
}

void ChannelServer::NotifyAccepted(const int& channelId)
{
    if (handler) {
        handler->OnChannelAccepted(serverId, channelId);
    }
}

void ChannelServer::NotifyError(const int& code, const std::string& message)
{
    if (handler) {
        handler->OnChannelServerError(serverId, code, message);
    }
}

void ChannelServer::SetLoopId(const int& newLoopId)
{
    loopId = newLoopId;
}

int ChannelServer::GetLoopId()
{
    return loopId;
}

void ChannelServer::RemoveChannel(const int& channelId)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = channels.find(channelId);
    // A channel still connected stays, so a late removal cannot drop a live one.
    if (found != channels.end() && !found->second->IsConnected()) {
        channels.erase(found);
    }
}

void ChannelServer::CloseAllChannels()
{
    // Closed outside the lock: each close reaches a handler, and a closing accepted
    // channel takes itself out of the map.
    std::map<int, std::shared_ptr<Channel>> closing;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // After the swap the map is empty, so a channel removing itself while closing finds
        // nothing.
        closing.swap(channels);
    }
    for (auto& [id, channel] : closing) {
        channel->Close();
    }
}

void ChannelServer::CloseUvHandle(uv_handle_t* handle)
{
    // A handle that was never opened has no loop.
    if (handle->loop != nullptr && !uv_is_closing(handle)) {
        // CloseDoneCb frees nothing, so the handle's memory must outlive the close.
        uv_close(handle, CloseDoneCb);
    }
}

}  // namespace Dap

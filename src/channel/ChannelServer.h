#pragma once

#include <uv.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "channel/Channel.h"
#include "channel/ChannelHandler.h"
#include "channel/ChannelServerHandler.h"

namespace Dap {

// A listening server: every incoming connection becomes an accepted channel of the
// server's kind, kept by channel id until it closes. Start, Stop, AddChannel and
// WriteData run on the server's loop thread; the map may be read from any thread.
class ChannelServer {
public:
    static constexpr int TYPE_SOCKET = 0;
    static constexpr int TYPE_PIPE = 1;

    explicit ChannelServer(int type);
    virtual ~ChannelServer() = default;
    ChannelServer(const ChannelServer&) = delete;
    ChannelServer& operator=(const ChannelServer&) = delete;

    virtual bool IsRunning();
    // Opens the listening handle on the server's loop; false after reporting the cause.
    virtual bool Start() = 0;
    // Closes every accepted channel and the listening handle.
    virtual bool Stop() = 0;
    // Connects a freshly accepted channel, stores it and tells the handler.
    virtual bool AddChannel(std::shared_ptr<Channel> channel) = 0;
    virtual int WriteData(const int& channelId, const std::string& data) = 0;
    virtual std::shared_ptr<Channel> GetChannel(const int& channelId);
    // The handler every accepted channel starts with.
    virtual void SetChannelHandler(std::shared_ptr<ChannelHandler> newHandler);
    virtual void SetHandler(std::shared_ptr<ChannelServerHandler> newHandler);
    virtual int GetServerType();
    virtual int GetId();
    virtual void NotifyAccepted(const int& channelId);
    virtual void NotifyError(const int& code, const std::string& message);
    // Must come before Start: the listening handle is opened on this loop.
    virtual void SetLoopId(const int& newLoopId);
    virtual int GetLoopId();
    // Forgets a channel once it is no longer connected; a connected one stays.
    virtual void RemoveChannel(const int& channelId);
    // Closes every channel, each telling its own handler, and empties the map.
    virtual void CloseAllChannels();

protected:
    virtual void CloseUvHandle(uv_handle_t* handle);

    std::shared_ptr<ChannelServerHandler> handler;
    std::shared_ptr<ChannelHandler> channelHandler;
    std::atomic<bool> isRunning{false};
    int serverType;
    std::mutex mutex;
    std::map<int, std::shared_ptr<Channel>> channels;
    int loopId = -1;
    int serverId;
};

}  // namespace Dap

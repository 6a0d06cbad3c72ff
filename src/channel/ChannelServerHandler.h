#pragma once

#include <string>

namespace Dap {

// What a channel server tells its owner, on the server's loop thread.
class ChannelServerHandler {
public:
    // A new connection has been accepted, connected and stored under channelId.
    virtual void OnChannelAccepted(const int& serverId, const int& channelId) = 0;
    virtual void OnChannelServerError(const int& serverId, const int& code, const std::string& message) = 0;
    virtual ~ChannelServerHandler() = default;
};

}  // namespace Dap

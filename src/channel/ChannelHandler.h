#pragma once

#include <string>

namespace Dap {

// What a channel tells its owner, on the channel's loop thread.
class ChannelHandler {
public:
    virtual void OnChannelData(const int& channelId, const std::string& data) = 0;
    virtual void OnChannelError(const int& channelId, int code, const std::string& message) = 0;
    virtual void OnChannelClose(const int& channelId) = 0;
    virtual ~ChannelHandler() = default;
};

}  // namespace Dap

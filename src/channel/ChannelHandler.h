#pragma once

#include <string>

namespace Dap {

// What a channel tells its owner, on the channel's loop thread.
class ChannelHandler {
public:
    virtual void OnChannelData(const int& channelId, const std::string& data) = 0;
    virtual void OnChannelError(const int& channelId, int code, const std::string& message) = 0;
    virtual void OnChannelClose(const int& channelId) = 0;
    // The peer ended its side of the stream; nothing more is read. True when the handler
    // closes the channel itself (Channel::CloseSoon) once it has dealt with what it
    // received; false lets the channel close at once.
    virtual bool OnChannelInputEnd(const int&) { return false; }
    virtual ~ChannelHandler() = default;
};

}  // namespace Dap

#pragma once

#include <memory>
#include <string>

#include "channel/StreamChannel.h"

namespace Dap {

// A named pipe, which on this system is a Unix-domain stream socket: accepted by a
// pipe channel server, or connecting out to a socket path.
class ChannelPipe : public StreamChannel {
public:
    explicit ChannelPipe(const std::string& name);
    explicit ChannelPipe(uv_stream_t* serverStream);

protected:
    int InitStream(uv_loop_t* loop) override;
    // Counts as connected at once; a failure arrives later through the connect callback.
    bool ConnectOutgoing() override;
    uv_read_cb ReadCallback() override;

private:
    std::string name;
};

// True when name fits a Unix-domain socket path whole; longer names are refused, never cut.
bool FitsSocketPath(const std::string& name);

std::shared_ptr<ChannelPipe> CreateChannelPipe(const std::string& name);
std::shared_ptr<ChannelPipe> CreateAcceptedChannelPipe(uv_stream_t* serverStream);

}  // namespace Dap

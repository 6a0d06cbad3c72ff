#pragma once

#include <functional>
#include <memory>
#include <string>

#include "channel/StreamChannel.h"

namespace Dap {

// A TCP connection: accepted by a socket channel server, or connecting out to an
// IPv4 address and port.
class ChannelSocket : public StreamChannel {
public:
    ChannelSocket(const std::string& address, const int& port);
    explicit ChannelSocket(uv_stream_t* serverStream);

    void Send(const std::string& data) override;
    // Called on the sending thread each time a Send has returned, its bytes written or
    // dropped. Set before the channel is shared with senders.
    void SetSendHook(std::function<void()> hook);

protected:
    int InitStream(uv_loop_t* loop) override;
    bool ConnectOutgoing() override;
    uv_read_cb ReadCallback() override;

private:
    std::string address;
    int port = 0;
    std::function<void()> sendHook;
};

std::shared_ptr<ChannelSocket> CreateChannelSocket(const std::string& address, const int& port);
std::shared_ptr<ChannelSocket> CreateAcceptedChannelSocket(uv_stream_t* serverStream);

}  // namespace Dap

#pragma once

#include <memory>
#include <string>

#include "channel/StreamChannelServer.h"

namespace Dap {

// Listens for TCP connections on an IPv4 address and port; each becomes an accepted
// ChannelSocket on the server's loop.
class ChannelSocketServer : public StreamChannelServer {
public:
    ChannelSocketServer(const std::string& address, const int& port);

    std::shared_ptr<Channel> CreateAcceptedChannel() override;

protected:
    int InitStream(uv_loop_t* loop) override;
    int Bind() override;
    uv_connection_cb ConnectionCallback() override;

private:
    std::string address;
    int port;
};

std::shared_ptr<ChannelSocketServer> CreateChannelSocketServer(const std::string& address, const int& port);

}  // namespace Dap

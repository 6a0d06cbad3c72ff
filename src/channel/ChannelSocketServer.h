#pragma once

#include <atomic>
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
    // The port the server is bound to, the system's choice for port 0; 0 before it is bound.
    int BoundPort() const { return boundPort; }

protected:
    int InitStream(uv_loop_t* loop) override;
    int Bind() override;
    uv_connection_cb ConnectionCallback() override;

private:
    std::string address;
    int port;
    std::atomic<int> boundPort{0};
};

std::shared_ptr<ChannelSocketServer> CreateChannelSocketServer(const std::string& address, const int& port);

}  // namespace Dap

#pragma once

#include <memory>
#include <string>

#include "channel/StreamChannelServer.h"

namespace Dap {

// Listens on a Unix-domain socket path; each connection becomes an accepted ChannelPipe.
class ChannelPipeServer : public StreamChannelServer {
public:
    explicit ChannelPipeServer(const std::string& name);

    std::shared_ptr<Channel> CreateAcceptedChannel() override;

protected:
    int InitStream(uv_loop_t* loop) override;
    // Refuses a name too long for a socket path and replaces a socket file that no
    // server listens on any more; a live server's name stays taken.
    int Bind() override;
    uv_connection_cb ConnectionCallback() override;

private:
    std::string name;
};

std::shared_ptr<ChannelPipeServer> CreateChannelPipeServer(const std::string& name);

}  // namespace Dap

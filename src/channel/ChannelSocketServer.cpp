/*
 * A TCP listener built on StreamChannelServer. InitStream sets up the listening handle, and Bind
 * gives it its IPv4 address and port. Each incoming connection reaches SocketServerConnectionCb,
 * which asks CreateAcceptedChannel for a ChannelSocket made on the listening stream.
 */
#include "channel/ChannelSocketServer.h"

#include "channel/ChannelSocket.h"
#include "channel/StreamCallbacks.h"

namespace Dap {
namespace {

const StreamChannelServer::Texts SOCKET_SERVER_TEXTS = {
    "Channel Server - socket server: Initialize error.",
    "Channel Server - socket server: Listen error.",
    nullptr,
    "Channel Server - socket server: The channel with same id has already exist.",
    "ChannelServer - tcp server: Can not find channel.",
};

}  // namespace

ChannelSocketServer::ChannelSocketServer(const std::string& address, const int& port)
    : StreamChannelServer(TYPE_SOCKET, SOCKET_SERVER_TEXTS), address(address), port(port)
{
}

std::shared_ptr<ChannelSocketServer> CreateChannelSocketServer(const std::string& address, const int& port)
{
    return std::make_shared<ChannelSocketServer>(address, port);
}

std::shared_ptr<Channel> ChannelSocketServer::CreateAcceptedChannel()
{
    return CreateAcceptedChannelSocket(&listener.stream);
}

int ChannelSocketServer::InitStream(uv_loop_t* loop)
{
    return uv_tcp_init(loop, &listener.tcp);
}

int ChannelSocketServer::Bind()
{
    sockaddr_in local{};
    // Fails for anything but a dotted IPv4 address; the libuv status is returned, while -1 is what
    // is reported.
    int status = uv_ip4_addr(address.c_str(), port, &local);
    if (status != 0) {
        NotifyError(-1, "Channel Server - socket server: Get ip address error.");
        return status;
    }
    // libuv reports an address in use when the server listens, not here.
    status = uv_tcp_bind(&listener.tcp, reinterpret_cast<const sockaddr*>(&local), 0);
    if (status != 0) {
        NotifyError(-1, "Channel Server - socket server: Bind error.");
        return status;
    }
    // Reading the address back gives the real port when port is 0 and the system chose one; ntohs
    // turns it from network byte order.
    sockaddr_in bound{};
    int length = sizeof(bound);
    // If this lookup fails, Bind still succeeds and BoundPort stays 0.
    if (uv_tcp_getsockname(&listener.tcp, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
        boundPort = ntohs(bound.sin_port);
    }
    return 0;
}

uv_connection_cb ChannelSocketServer::ConnectionCallback()
{
    return SocketServerConnectionCb;
}

}  // namespace Dap

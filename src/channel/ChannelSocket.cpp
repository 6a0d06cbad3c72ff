/*
 * A TCP channel built on StreamChannel, which calls the three overrides here: InitStream sets up
 * the tcp handle on the channel's loop, ConnectOutgoing starts a connection for a channel made
 * from an address and port, and ReadCallback names the read callback. An accepted channel is built
 * on a server's listening stream instead. Send adds an optional hook after the inherited send.
 */
#include "channel/ChannelSocket.h"

#include "channel/StreamCallbacks.h"

namespace Dap {
namespace {

const StreamChannel::Texts SOCKET_TEXTS = {
    {"Channel - tcp client: Not connect.", nullptr, "Channel - tcp client: Write Data error."},
    "Channel - socket: Initialize async handle failed.",
    "Initialize tcp client error.",
    "Channel - tcp client: Accept error.",
    "Channel - tcp client: Read start error.",
};

}  // namespace

ChannelSocket::ChannelSocket(const std::string& address, const int& port)
    : StreamChannel(TYPE_SOCKET, nullptr, SOCKET_TEXTS), address(address), port(port)
{
}

ChannelSocket::ChannelSocket(uv_stream_t* serverStream) : StreamChannel(TYPE_SOCKET, serverStream, SOCKET_TEXTS) {}

std::shared_ptr<ChannelSocket> CreateChannelSocket(const std::string& address, const int& port)
{
    return std::make_shared<ChannelSocket>(address, port);
}

std::shared_ptr<ChannelSocket> CreateAcceptedChannelSocket(uv_stream_t* serverStream)
{
    return std::make_shared<ChannelSocket>(serverStream);
}

void ChannelSocket::Send(const std::string& data)
{
    StreamChannel::Send(data);
    if (sendHook) {
        sendHook();
    }
}

void ChannelSocket::SetSendHook(std::function<void()> hook)
{
    sendHook = std::move(hook);
}

int ChannelSocket::InitStream(uv_loop_t* loop)
{
    return uv_tcp_init(loop, &stream.tcp);
}

bool ChannelSocket::ConnectOutgoing()
{
    sockaddr_in target{};
    // uv_ip4_addr only parses a dotted IPv4 address, so a host name such as "localhost" fails here
    // and is reported with status -1.
    int status = uv_ip4_addr(address.c_str(), port, &target) == 0 ? 0 : -1;
    if (status == 0) {
        auto* request = new uv_connect_t();
        // SocketConnectCb casts this field back to Channel*, so it must be stored through that
        // base.
        request->data = static_cast<Channel*>(this);
        status = uv_tcp_connect(request, &stream.tcp, reinterpret_cast<const sockaddr*>(&target), SocketConnectCb);
        // When uv_tcp_connect fails libuv never calls SocketConnectCb, which otherwise frees the
        // request, so it is freed here.
        if (status != 0) {
            delete request;
        }
    }
    if (status != 0) {
        NotifyError(status, "Channel - tcp client: Connect error.");
        return false;
    }
    return true;
}

uv_read_cb ChannelSocket::ReadCallback()
{
    return SocketReadCb;
}

}  // namespace Dap

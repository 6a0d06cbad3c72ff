/*
 * Pipe channels over Unix-domain stream sockets. An outgoing one connects to its name, and an
 * accepted one is built around a server's listening stream. Both plug pipe init, connect and read
 * callbacks into StreamChannel.
 */
#include "channel/ChannelPipe.h"

#include <sys/un.h>

#include "channel/StreamCallbacks.h"

namespace Dap {
namespace {

const StreamChannel::Texts PIPE_TEXTS = {
    {"Channel - pipe client: Not connect.", "Channel - pipe client: Data is empty",
        "Channel - pipe client: Write Data error."},
    "Channel - pipe: Initialize async handle failed.",
    "Channel - pipe: Initialize pipe client error.",
    "Channel - pipe client: Accept error.",
    "Channel - pipe client: Read start error.",
};

}  // namespace

bool FitsSocketPath(const std::string& name)
{
    // Strictly less, since the terminating NUL takes one byte: a name exactly as long as sun_path
    // is refused.
    return !name.empty() && name.size() < sizeof(sockaddr_un::sun_path);
}

// A null server stream marks the channel as outgoing; only this one has a name.
ChannelPipe::ChannelPipe(const std::string& name) : StreamChannel(TYPE_PIPE, nullptr, PIPE_TEXTS), name(name) {}

ChannelPipe::ChannelPipe(uv_stream_t* serverStream) : StreamChannel(TYPE_PIPE, serverStream, PIPE_TEXTS) {}

std::shared_ptr<ChannelPipe> CreateChannelPipe(const std::string& name)
{
    return std::make_shared<ChannelPipe>(name);
}

std::shared_ptr<ChannelPipe> CreateAcceptedChannelPipe(uv_stream_t* serverStream)
{
    return std::make_shared<ChannelPipe>(serverStream);
}

int ChannelPipe::InitStream(uv_loop_t* loop)
{
    return uv_pipe_init(loop, &stream.pipe, 0);
}

bool ChannelPipe::ConnectOutgoing()
{
    if (!FitsSocketPath(name)) {
        NotifyError(UV_ENAMETOOLONG, "Channel - pipe client: Pipe name is too long.");
        return false;
    }
    auto* request = new uv_connect_t();
    // The connect callback reads data back as a Channel, so the base pointer is stored.
    request->data = static_cast<Channel*>(this);
    uv_pipe_connect(request, &stream.pipe, name.c_str(), PipeConnectCb);
    // True only means the connect was started.
    return true;
}

uv_read_cb ChannelPipe::ReadCallback()
{
    return PipeReadCb;
}

}  // namespace Dap

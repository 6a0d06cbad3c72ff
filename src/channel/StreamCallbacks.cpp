/*
 * Bodies of the libuv callbacks of the socket, pipe and process channels and of the channel
 * servers. Read callbacks share ReadStream, connect callbacks share CompleteConnect, and
 * connection callbacks share AcceptConnection. Each passes in only the texts its kind reports. The
 * channel or server is found through the data field of the handle or request, stored as a Channel*
 * or ChannelServer* base pointer.
 */
#include "channel/StreamCallbacks.h"

#include <cstdlib>
#include <string>

#include "channel/ChannelCallbacks.h"
#include "channel/ChannelProcess.h"
#include "channel/StreamChannel.h"
#include "channel/StreamChannelServer.h"

namespace Dap {
namespace {

Channel* OwnerOf(uv_handle_t* handle)
{
    return static_cast<Channel*>(handle->data);
}

// Data goes to the handler; a read error closes the channel, and so does the end of
// input unless the handler closes it later.
void ReadStream(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf, const char* errorText)
{
    if (stream == nullptr || buf == nullptr) {
        return;
    }
    Channel* channel = OwnerOf(reinterpret_cast<uv_handle_t*>(stream));
    // nread 0 takes none of the branches, so the buffer is only freed.
    if (channel != nullptr && nread > 0) {
        // The bytes are copied into the string before the buffer is freed below.
        channel->NotifyData(std::string(buf->base, static_cast<size_t>(nread)));
    } else if (channel != nullptr && nread == UV_EOF) {
        channel->EndInput();
    } else if (channel != nullptr && nread < 0) {
        channel->NotifyError(-1, errorText);
        channel->Close();
    }
    // The buffer is freed on every path: data, end or error. So the buffer from AllocBufferCb must
    // come from malloc.
    std::free(buf->base);
}

// An outgoing connection is up: reading starts; a failure closes the channel.
void CompleteConnect(uv_connect_t* request, int status, uv_read_cb readCb, const char* statusText,
    const char* readText)
{
    if (request == nullptr) {
        return;
    }
    auto* channel = static_cast<Channel*>(request->data);
    // A successful connect turns into the read start; if that fails, readText rather than
    // statusText is reported.
    if (channel != nullptr && status >= 0) {
        status = uv_read_start(request->handle, AllocBufferCb, readCb);
        statusText = readText;
    }
    if (channel != nullptr && status != 0) {
        channel->NotifyError(status, statusText);
        channel->Close();
    }
    // The request was allocated with new when the connection was started, and is freed here on
    // every path.
    delete request;
}

// A new connection on a listening handle becomes an accepted channel of the server.
void AcceptConnection(uv_stream_t* listener, int status, const char* statusText, const char* acceptText)
{
    if (listener == nullptr || listener->data == nullptr) {
        return;
    }
    // listener->data holds a ChannelServer*, so it is cast to that base first and then down.
    auto* server = static_cast<StreamChannelServer*>(static_cast<ChannelServer*>(listener->data));
    if (status < 0) {
        server->NotifyError(status, statusText);
        return;
    }
    std::shared_ptr<Channel> channel = server->CreateAcceptedChannel();
    // The loop id is set before AddChannel, so the channel already carries the server's loop when
    // the server takes it.
    channel->SetLoopId(server->GetLoopId());
    if (!server->AddChannel(channel)) {
        server->NotifyError(-1, acceptText);
    }
}

}  // namespace

void SocketReadCb(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf)
{
    ReadStream(stream, nread, buf, "Channel - tcp client: Read error.");
}

void PipeReadCb(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf)
{
    ReadStream(stream, nread, buf, "Channel - pipe: Read error.");
}

void ProcessReadCb(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf)
{
    if (stream == nullptr || buf == nullptr) {
        return;
    }
    auto* channel = static_cast<ChannelProcess*>(OwnerOf(reinterpret_cast<uv_handle_t*>(stream)));
    if (channel != nullptr && nread > 0) {
        // The stream is passed along so the channel can tell standard output from standard error.
        channel->ReceiveOutput(stream, std::string(buf->base, static_cast<size_t>(nread)));
    } else if (channel != nullptr && nread == UV_EOF) {
        // End of input is reported for each stream on its own; closing is left to the channel.
        channel->EndOutput(stream);
    } else if (channel != nullptr && nread < 0) {
        channel->NotifyError(-1, "Channel - process: Read error.");
        channel->Close();
    }
    std::free(buf->base);
}

void SocketConnectCb(uv_connect_t* request, int status)
{
    CompleteConnect(request, status, SocketReadCb, "Channel - tcp client: Connect status error.",
        "Channel - tcp client: Connect read error.");
}

void PipeConnectCb(uv_connect_t* request, int status)
{
    CompleteConnect(request, status, PipeReadCb, "Channel - pipe: Connect status error.",
        "Channel - pipe: Connect read error.");
}

void SocketServerConnectionCb(uv_stream_t* server, int status)
{
    AcceptConnection(server, status, "Channel - tcp server: Listen status error.",
        "Channel - tcp server: Accept client error.");
}

void PipeServerConnectionCb(uv_stream_t* server, int status)
{
    AcceptConnection(server, status, "Channel - pipe server: Listen status error.",
        "Channel - pipe server: Accept client error.");
}

void ProcessExitCb(uv_process_t* process, int64_t, int)
{
    if (process != nullptr && process->data != nullptr) {
        // The exit status and the terminating signal are not used here.
        static_cast<ChannelProcess*>(OwnerOf(reinterpret_cast<uv_handle_t*>(process)))->OnChildExit();
    }
}

}  // namespace Dap

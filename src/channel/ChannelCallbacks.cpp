/*
 * Plain libuv callbacks shared by the channels. Each read gets a fresh malloc'd buffer that the
 * read callback frees after copying the bytes out. Each finished write's heap WriteRequest is
 * deleted once any Send tied to it is released.
 */
#include "channel/ChannelCallbacks.h"

#include <cstdlib>

#include "common/Log.h"

namespace Dap {

void AllocBufferCb(uv_handle_t*, size_t suggestedSize, uv_buf_t* buf)
{
    if (suggestedSize == 0 || buf == nullptr) {
        LOGE("error, no data to read, buffer size is 0!");
        return;
    }
    buf->base = static_cast<char*>(std::malloc(suggestedSize));
    // A failed malloc gives a zero-length buffer, which libuv reports to the read callback as an
    // error instead of reading.
    buf->len = buf->base == nullptr ? 0 : suggestedSize;
}

void StdReadCb(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf)
{
    if (stream == nullptr || buf == nullptr || stream->data == nullptr) {
        return;
    }
    auto* channel = static_cast<Channel*>(stream->data);
    if (nread > 0) {
        channel->NotifyData(std::string(buf->base, static_cast<size_t>(nread)));
    } else if (nread == UV_EOF) {
        channel->EndInput();
    } else if (nread < 0) {
        channel->NotifyError(-1, "Channel - std: Read size < 0.");
        channel->Close();
    }
    // Freed on every path through the branches, including an nread of 0, where nothing was read.
    std::free(buf->base);
}

void WriteDoneCb(uv_write_t* request, int)
{
    auto* write = static_cast<WriteRequest*>(request->data);
    if (write->ticket) {
        write->channel->CompleteSend(*write->ticket);
    }
    delete write;
}

void ShutdownDoneCb(uv_shutdown_t* request, int)
{
    // The status is not looked at; only the request is freed.
    delete request;
}

void CloseDoneCb(uv_handle_t*) {}

}  // namespace Dap

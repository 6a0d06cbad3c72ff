#pragma once

#include <uv.h>

#include <memory>
#include <string>

#include "channel/Channel.h"

// The plain libuv callbacks of the channels. Each finds its channel through the
// handle's data field and runs on the handle's loop thread.
namespace Dap {

// A write in flight: it owns its bytes, since the sender may be gone before libuv is done.
struct WriteRequest {
    uv_write_t request{};
    std::string bytes;
    Channel* channel = nullptr;
    std::shared_ptr<Channel::SendTicket> ticket;
};

void AllocBufferCb(uv_handle_t* handle, size_t suggestedSize, uv_buf_t* buf);
void StdReadCb(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf);
void WriteDoneCb(uv_write_t* request, int status);
void ShutdownDoneCb(uv_shutdown_t* request, int status);
void CloseDoneCb(uv_handle_t* handle);

}  // namespace Dap

#pragma once

#include <uv.h>

// The libuv callbacks of the socket, pipe and process channels and of the channel
// servers. Each finds its channel or server through the data field of the handle or
// request and runs on that handle's loop thread.
namespace Dap {

void SocketReadCb(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf);
void PipeReadCb(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf);
// Standard output of the child becomes channel data, standard error error data.
void ProcessReadCb(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf);
void SocketConnectCb(uv_connect_t* request, int status);
void PipeConnectCb(uv_connect_t* request, int status);
void SocketServerConnectionCb(uv_stream_t* server, int status);
void PipeServerConnectionCb(uv_stream_t* server, int status);
// libuv has reaped the child: its channel need not have it waited for.
void ProcessExitCb(uv_process_t* process, int64_t exitStatus, int termSignal);

}  // namespace Dap

#pragma once

#include <uv.h>

#include "channel/HandleOwningChannel.h"

namespace Dap {

// A channel over one libuv stream (TCP or Unix-domain socket), either accepted from a
// listening server's handle or connecting out. An accepted channel that closes takes
// itself out of its server's map.
class StreamChannel : public HandleOwningChannel {
public:
    struct Texts {
        WriteTexts write;
        const char* asyncInitFailed;
        const char* handleInitFailed;
        const char* acceptFailed;
        const char* readStartFailed;
    };

    bool IsAccepted();
    bool Connect() override;
    bool Close() override;

protected:
    // serverStream: the listening handle to accept from, or null for an outgoing channel.
    StreamChannel(int32_t type, uv_stream_t* serverStream, const Texts& texts);

    // Initialises the stream handle of the kind on the loop; libuv's status.
    virtual int InitStream(uv_loop_t* loop) = 0;
    // Issues the outgoing connect; false after reporting the cause.
    virtual bool ConnectOutgoing() = 0;
    virtual uv_read_cb ReadCallback() = 0;

    bool Init();
    void CloseHandles() override;
    uv_stream_t* OutputStream() override;

    union StreamHandle {
        uv_handle_t handle;
        uv_stream_t stream;
        uv_tcp_t tcp;
        uv_pipe_t pipe;
    };
    StreamHandle stream{};

private:
    bool ConnectAccepted();

    uv_stream_t* serverStream;
    Texts texts;
};

}  // namespace Dap

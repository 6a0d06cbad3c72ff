#pragma once

#include <uv.h>

#include <atomic>
#include <memory>
#include <string>

#include "channel/ChannelServer.h"

namespace Dap {

// A channel server listening on one libuv stream (TCP or Unix-domain socket).
class StreamChannelServer : public ChannelServer {
public:
    struct Texts {
        const char* initFailed;
        const char* listenFailed;
        // Without it, an accepted channel that cannot connect is not reported here.
        const char* acceptChannelFailed;
        const char* duplicateChannel;
        const char* channelNotFound;
    };

    bool Start() override;
    // libuv's status for the step that failed the last Start (set up, bind or listen);
    // 0 when it did not fail.
    int StartFailure() const { return startFailure; }
    bool Stop() override;
    bool AddChannel(std::shared_ptr<Channel> channel) override;
    int WriteData(const int& channelId, const std::string& data) override;
    // A new channel to accept the pending connection of the listening handle.
    virtual std::shared_ptr<Channel> CreateAcceptedChannel() = 0;

protected:
    StreamChannelServer(int type, const Texts& texts);

    // Initialises the listening handle of the kind on the loop; libuv's status.
    virtual int InitStream(uv_loop_t* loop) = 0;
    // Binds the listening handle to the server's address; libuv's status, a failure
    // reported before it is returned.
    virtual int Bind() = 0;
    virtual uv_connection_cb ConnectionCallback() = 0;

    // libuv's status.
    int InitServerHandle();
    void CloseServerHandle();

    union ListenHandle {
        uv_handle_t handle;
        uv_stream_t stream;
        uv_tcp_t tcp;
        uv_pipe_t pipe;
    };
    ListenHandle listener{};

private:
    static constexpr int BACKLOG = 128;

    Texts texts;
    std::atomic<int> startFailure{0};
};

}  // namespace Dap

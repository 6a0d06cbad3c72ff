#pragma once

#include <memory>

#include "channel/Channel.h"

namespace Dap {

// The console channel: DAP over descriptors 0 and 1. Each is opened as a tty handle
// when it is a terminal and as a pipe handle when it is a pipe or a socket, as every
// DAP client that starts the adapter gives it pipes; anything else cannot be used.
// Output goes through a duplicate of descriptor 1 of the channel's own, and descriptor
// 1 then points at standard error, so that only frames reach the client; standard error
// that is the client's stream as well points at /dev/null.
class ChannelStd : public Channel {
public:
    static constexpr int32_t MODE_INPUT = 0;
    static constexpr int32_t MODE_OUTPUT = 1;
    static constexpr int32_t MODE_BOTH = 2;

    explicit ChannelStd(const int& mode);

    int GetMode();
    bool Connect() override;
    bool Close() override;
    int WriteData(const std::string& data) override;

private:
    union ConsoleHandle {
        uv_handle_t handle;
        uv_stream_t stream;
        uv_tty_t tty;
        uv_pipe_t pipe;
    };

    bool Init();
    void CloseHandles();
    bool ReadsInput();
    bool WritesOutput();
    int OpenConsole(ConsoleHandle& console, uv_file fd, bool readable);
    int OpenStandardOutput();

    ConsoleHandle stdinHandle{};
    ConsoleHandle stdoutHandle{};
    int32_t mode;
};

std::shared_ptr<ChannelStd> CreateChannelStd(const int& mode);

}  // namespace Dap

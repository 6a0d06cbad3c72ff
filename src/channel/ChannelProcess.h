#pragma once

#include <uv.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "channel/HandleOwningChannel.h"

namespace Dap {

// A child process on three pipes: bytes sent go to its standard input, its standard
// output arrives as channel data and its standard error goes to the error handler.
// Closing the channel closes the pipes; the child is not signalled, but it is reaped
// whenever it ends.
class ChannelProcess : public HandleOwningChannel {
public:
    // args is the whole argument list, the program's own name first.
    ChannelProcess(const std::string& program, const std::vector<std::string>& args);

    // Starts the child; false after reporting why.
    bool Connect() override;
    // The child's process id, or -1 when not connected.
    int GetChildProcessId();
    void SetErrorHandler(std::shared_ptr<ChannelHandler> newHandler);
    // Bytes of the child's standard error: to the error handler, or dropped without one.
    void NotifyErrorData(const std::string& data);

    // Loop thread, from the read callback: bytes read from one of the child's outputs.
    void ReceiveOutput(uv_stream_t* pipe, const std::string& data);
    // Loop thread, from the read callback: one output has ended; the channel closes
    // once both have, so that nothing the child wrote is lost.
    void EndOutput(uv_stream_t* pipe);
    // Loop thread, from the exit callback: libuv has reaped the child.
    void OnChildExit();

protected:
    void CloseHandles() override;
    uv_stream_t* OutputStream() override;

private:
    bool Init();
    bool InitPipe(uv_loop_t* loop, uv_pipe_t& pipe, const char* failure);
    void PrepareOptions();
    bool StartReading(uv_pipe_t& pipe, const char* failure);
    // Waits for the child on a thread of its own once libuv no longer watches it.
    static void ReapWhenEnded(int pid);

    std::string program;
    std::vector<std::string> args;
    uv_pipe_t stdinPipe{};
    uv_pipe_t stdoutPipe{};
    uv_pipe_t stderrPipe{};
    uv_process_t process{};
    uv_stdio_container_t stdio[3]{};
    std::vector<char*> argv;
    uv_process_options_t options{};
    std::shared_ptr<ChannelHandler> errorHandler;
    int openOutputs = 0;
    // Spawned and not yet reaped by libuv.
    std::atomic<bool> childRunning = false;
};

std::shared_ptr<ChannelProcess> CreateChannelProcess(const std::string& program, const std::vector<std::string>& args);
// A debugger driven through its machine interface: program -q -i mi.
std::shared_ptr<ChannelProcess> CreateMiChannelProcess(const std::string& program);

}  // namespace Dap

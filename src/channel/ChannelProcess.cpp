/*
 * A channel on a spawned child. Connect opens the async handle and three pipes, builds spawn
 * options that point into the channel's own fields, spawns the child and reads both outputs.
 * Output bytes are routed by pipe to the data or error handler, sent bytes go to stdin, and the
 * channel closes when both outputs end. CloseHandles tears everything down and hands a child that
 * libuv has not reaped to a detached waiting thread.
 */
#include "channel/ChannelProcess.h"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "channel/ChannelCallbacks.h"
#include "channel/LoopManager.h"
#include "channel/StreamCallbacks.h"
#include "platform/AlternateSignalStack.h"

namespace Dap {
namespace {

const HandleOwningChannel::WriteTexts PROCESS_WRITE_TEXTS = {
    "Channel - process: Not connect.",
    "Channel - process: Data is empty!",
    "Channel - process: Write Data error.",
};

// uv_pipe_t begins with libuv's stream and handle fields, so these casts are the usual libuv views
// of one handle.
uv_stream_t* StreamOf(uv_pipe_t& pipe)
{
    return reinterpret_cast<uv_stream_t*>(&pipe);
}

uv_handle_t* HandleOf(uv_pipe_t& pipe)
{
    return reinterpret_cast<uv_handle_t*>(&pipe);
}

}  // namespace

ChannelProcess::ChannelProcess(const std::string& program, const std::vector<std::string>& args)
    : HandleOwningChannel(TYPE_PROCESS, PROCESS_WRITE_TEXTS), program(program), args(args)
{
}

std::shared_ptr<ChannelProcess> CreateChannelProcess(const std::string& program, const std::vector<std::string>& args)
{
    return std::make_shared<ChannelProcess>(program, args);
}

std::shared_ptr<ChannelProcess> CreateMiChannelProcess(const std::string& program)
{
    return CreateChannelProcess(program, {program, "-q", "-i", "mi"});
}

bool ChannelProcess::InitPipe(uv_loop_t* loop, uv_pipe_t& pipe, const char* failure)
{
    // Without a loop no pipe is opened, and UV_ENOMEM is the reported code.
    int status = loop == nullptr ? UV_ENOMEM : uv_pipe_init(loop, &pipe, 0);
    if (status != 0) {
        NotifyError(status, failure);
        return false;
    }
    // The callbacks cast data back to Channel, so the base pointer is stored.
    pipe.data = static_cast<Channel*>(this);
    return true;
}

void ChannelProcess::PrepareOptions()
{
    // Flags are from the child's side: it reads stdin and writes stdout and stderr, which are
    // entries 1 and 2.
    stdio[0].flags = static_cast<uv_stdio_flags>(UV_CREATE_PIPE | UV_READABLE_PIPE);
    stdio[0].data.stream = StreamOf(stdinPipe);
    for (uv_pipe_t* output : {&stdoutPipe, &stderrPipe}) {
        uv_stdio_container_t& entry = stdio[output == &stdoutPipe ? 1 : 2];
        entry.flags = static_cast<uv_stdio_flags>(UV_CREATE_PIPE | UV_WRITABLE_PIPE);
        entry.data.stream = StreamOf(*output);
    }
    // Every argument is passed: a command line is never cut short.
    argv.clear();
    for (std::string& arg : args) {
        // argv points into the strings of args, so args must stay unchanged while the options are
        // in use; uv_spawn needs the closing null.
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    options = uv_process_options_t{};
    options.exit_cb = ProcessExitCb;
    options.file = program.c_str();
    options.args = argv.data();
    options.stdio_count = 3;
    options.stdio = stdio;
}

bool ChannelProcess::Init()
{
    if (!InitAsync()) {
        NotifyError(-1, "Channel - process: Initialize async handle failed.");
        return false;
    }
    uv_loop_t* loop = LoopManager::GetInstance().GetLoop(loopId);
    if (!InitPipe(loop, stdinPipe, "Channel - process: Initialize process pipe-in failed.") ||
        !InitPipe(loop, stdoutPipe, "Channel - process: Initialize process pipe-out failed.") ||
        !InitPipe(loop, stderrPipe, "Channel - process: Initialize process pipe-out failed.")) {
        return false;
    }
    PrepareOptions();
    return true;
}

bool ChannelProcess::StartReading(uv_pipe_t& pipe, const char* failure)
{
    int status = uv_read_start(StreamOf(pipe), AllocBufferCb, ProcessReadCb);
    if (status != 0) {
        NotifyError(status, failure);
        return false;
    }
    // Counts outputs being read. After both start it is 2; the first end makes it 1 and the second
    // makes it 0, which closes the channel in EndOutput.
    ++openOutputs;
    return true;
}

bool ChannelProcess::Connect()
{
    if (isConnected) {
        return true;
    }
    // A channel whose handles were closed is not reopened.
    if (HandlesClosed()) {
        return false;
    }
    if (!Init()) {
        NotifyError(-1, "ChannelProcess::Connect failed!");
        CloseHandles();
        return false;
    }
    // A failed spawn leaves an open handle to close, which finds the channel through data.
    process.data = static_cast<Channel*>(this);
    int status = uv_spawn(LoopManager::GetInstance().GetLoop(loopId), &process, &options);
    if (status != 0) {
        NotifyError(status, "Channel - process: Create child process error.");
        CloseHandles();
        return false;
    }
    // Set before reading starts, so a read-start failure below still leads CloseHandles to reap
    // the child.
    childRunning = true;
    if (!StartReading(stdoutPipe, "Channel - process: OutPipe Read start error.") ||
        !StartReading(stderrPipe, "Channel - process: ErrPipe Read start error.")) {
        CloseHandles();
        return false;
    }
    isConnected = true;
    return true;
}

int ChannelProcess::GetChildProcessId()
{
    if (!isConnected) {
        NotifyError(-1, "ChannelProcess::GetChildProcessId failed, isConnected is false!");
        return -1;
    }
    return process.pid;
}

void ChannelProcess::SetErrorHandler(std::shared_ptr<ChannelHandler> newHandler)
{
    errorHandler = std::move(newHandler);
}

void ChannelProcess::NotifyErrorData(const std::string& data)
{
    if (errorHandler) {
        errorHandler->OnChannelData(channelId, data);
    }
}

void ChannelProcess::ReceiveOutput(uv_stream_t* pipe, const std::string& data)
{
    // Output is told apart by the address of the pipe it came from.
    if (pipe == StreamOf(stdoutPipe)) {
        NotifyData(data);
    } else if (pipe == StreamOf(stderrPipe)) {
        NotifyErrorData(data);
    }
}

void ChannelProcess::EndOutput(uv_stream_t* pipe)
{
    StopRead(pipe);
    if (--openOutputs == 0) {
        Close();
    }
}

void ChannelProcess::CloseHandles()
{
    CloseAsync();
    // Only a pipe that was opened and is not already closing gets a shutdown, which lets queued
    // writes finish before the child's stdin ends.
    if (stdinPipe.loop != nullptr && !uv_is_closing(HandleOf(stdinPipe))) {
        ShutdownStream(StreamOf(stdinPipe));
    }
    CloseUvHandle(HandleOf(stdinPipe));
    for (uv_pipe_t* output : {&stdoutPipe, &stderrPipe}) {
        if (output->loop != nullptr && !uv_is_closing(HandleOf(*output))) {
            StopRead(StreamOf(*output));
        }
        CloseUvHandle(HandleOf(*output));
    }
    // Closing the handle ends libuv's watch of the child, not the child itself. A child
    // that is still running (it may close its outputs before it ends) is then waited
    // for elsewhere, so that it never stays behind as a zombie.
    if (childRunning.exchange(false)) {
        ReapWhenEnded(process.pid);
    }
    CloseUvHandle(reinterpret_cast<uv_handle_t*>(&process));
}

void ChannelProcess::OnChildExit()
{
    childRunning = false;
}

void ChannelProcess::ReapWhenEnded(int pid)
{
    StartThread([pid] {
        // Retries only when interrupted by a signal; the detached thread ends once waitpid returns
        // the child or fails otherwise.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

uv_stream_t* ChannelProcess::OutputStream()
{
    // Sent bytes are written here, to the child's standard input.
    return StreamOf(stdinPipe);
}

}  // namespace Dap

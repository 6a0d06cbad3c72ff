#include "channel/ChannelStd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "channel/ChannelCallbacks.h"
#include "channel/LoopManager.h"
#include "platform/SameFile.h"

namespace Dap {

namespace {

// Points descriptor 1 away from the client's stream: at standard error, or at /dev/null
// when standard error is not open or is the client's stream as well (a shared terminal,
// or a client that merged the two). Standard error that is the client's stream is pointed
// at /dev/null too: LLDB, its scripts and its server write there, and so do the adapter's
// one-line notices (a log file or crash report that cannot be written). 0 or a libuv status.
int PointStandardOutputElsewhere(int clientStream)
{
    struct stat error {};
    const bool errorIsOpen = fstat(STDERR_FILENO, &error) == 0;
    const bool errorIsClient = IsSameFile(STDERR_FILENO, clientStream);
    if (errorIsOpen && !errorIsClient) {
        return dup2(STDERR_FILENO, STDOUT_FILENO) < 0 ? uv_translate_sys_error(errno) : 0;
    }
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool pointed = nowhere >= 0 && dup2(nowhere, STDOUT_FILENO) >= 0 &&
        (!errorIsClient || dup2(nowhere, STDERR_FILENO) >= 0);
    const int status = pointed ? 0 : uv_translate_sys_error(errno);
    if (nowhere >= 0) {
        close(nowhere);
    }
    return status;
}

}  // namespace

ChannelStd::ChannelStd(const int& mode) : Channel(TYPE_STD), mode(mode) {}

std::shared_ptr<ChannelStd> CreateChannelStd(const int& mode)
{
    return std::make_shared<ChannelStd>(mode);
}

int ChannelStd::GetMode()
{
    return mode;
}

bool ChannelStd::ReadsInput()
{
    return mode == MODE_INPUT || mode == MODE_BOTH;
}

bool ChannelStd::WritesOutput()
{
    return mode == MODE_OUTPUT || mode == MODE_BOTH;
}

int ChannelStd::OpenConsole(ConsoleHandle& console, uv_file fd, bool readable)
{
    uv_loop_t* loop = LoopManager::GetInstance().GetLoop(loopId);
    if (loop == nullptr) {
        return UV_ENOMEM;
    }
    int status = UV_EINVAL;
    switch (uv_guess_handle(fd)) {
        case UV_TTY:
            status = uv_tty_init(loop, &console.tty, fd, readable ? 1 : 0);
            if (status == 0) {
                uv_tty_set_mode(&console.tty, UV_TTY_MODE_NORMAL);
            }
            break;
        case UV_NAMED_PIPE:
        case UV_TCP:
            status = uv_pipe_init(loop, &console.pipe, 0);
            if (status == 0) {
                status = uv_pipe_open(&console.pipe, fd);
            }
            break;
        default:
            break;
    }
    console.handle.data = this;
    return status;
}

// The client's stream is written through a duplicate of descriptor 1 that the channel
// owns, and descriptor 1 itself is pointed elsewhere: LLDB's script interpreter, and
// anything else in the process that writes to standard output, would otherwise put
// bytes between the frames.
int ChannelStd::OpenStandardOutput()
{
    std::fflush(stdout);
    const int own = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (own < 0) {
        return uv_translate_sys_error(errno);
    }
    int status = OpenConsole(stdoutHandle, own, false);
    if (status != 0) {
        close(own);
        return status;
    }
    return PointStandardOutputElsewhere(own);
}

bool ChannelStd::Init()
{
    if (!InitAsync()) {
        NotifyError(-1, "Channel - std: Initialize async handle failed.");
        return false;
    }
    if (ReadsInput()) {
        int status = OpenConsole(stdinHandle, 0, true);
        if (status != 0) {
            NotifyError(status, "Channel - std: Initialize stdin error.");
            return false;
        }
    }
    if (WritesOutput()) {
        int status = OpenStandardOutput();
        if (status != 0) {
            NotifyError(status, "Channel - std: Initialize stdout error.");
            return false;
        }
    }
    return true;
}

bool ChannelStd::Connect()
{
    if (isConnected) {
        return true;
    }
    if (!Init()) {
        CloseHandles();
        return false;
    }
    if (ReadsInput()) {
        int status = uv_read_start(&stdinHandle.stream, AllocBufferCb, StdReadCb);
        if (status != 0) {
            NotifyError(status, "Channel - std: Stdin read start error.");
            CloseHandles();
            return false;
        }
    }
    isConnected = true;
    return true;
}

int ChannelStd::WriteData(const std::string& data)
{
    if (!isConnected) {
        NotifyError(-1, "Channel - std: Not connect.");
        return -1;
    }
    if (!WritesOutput()) {
        std::cout.write(data.data(), static_cast<std::streamsize>(data.size()));
        return 0;
    }
    if (data.empty()) {
        return 0;
    }
    int status = WriteStream(&stdoutHandle.stream, data);
    if (status != 0) {
        NotifyError(status, "Channel - std: Write Data error.");
    }
    return status;
}

bool ChannelStd::Close()
{
    if (isConnected.exchange(false)) {
        CloseHandles();
        NotifyClose();
    }
    return true;
}

void ChannelStd::CloseHandles()
{
    CloseAsync();
    if (ReadsInput() && stdinHandle.handle.loop != nullptr) {
        StopRead(&stdinHandle.stream);
        ShutdownStream(&stdinHandle.stream);
        CloseUvHandle(&stdinHandle.handle);
    }
    if (WritesOutput() && stdoutHandle.handle.loop != nullptr) {
        ShutdownStream(&stdoutHandle.stream);
        CloseUvHandle(&stdoutHandle.handle);
    }
    if (uv_tty_reset_mode() != 0) {
        NotifyError(-1, "Channel - std: Reset tty mode failed.");
    }
}

}  // namespace Dap

/*
 * A pipe channel server. Before binding, it checks the socket path length and clears a dead socket
 * file. It then hands the listener and the pipe connection callback to StreamChannelServer, which
 * turns each connection into an accepted ChannelPipe.
 */
#include "channel/ChannelPipeServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "channel/ChannelPipe.h"
#include "channel/StreamCallbacks.h"

namespace Dap {
namespace {

const StreamChannelServer::Texts PIPE_SERVER_TEXTS = {
    "Channel Server - pipe server: Initialize error.",
    "Channel Server - pipe server: Listen error.",
    "Channel Server - pipe server: Accept channel error.",
    "Channel Server - pipe server: The channel with same id has already exist.",
    "Channel Server - pipe server: Can not find channel.",
};

// A socket file whose server has gone refuses connections; it is removed so that the
// name can be bound again.
void RemoveStaleSocket(const std::string& path)
{
    struct stat status {};
    // lstat does not follow a symlink, so only a socket file itself is removed; missing paths and
    // other file types stay.
    if (lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return;
    }
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies the NUL as well; Bind has already checked with FitsSocketPath that it fits.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Only ECONNREFUSED counts as dead; a successful connect or any other error leaves the file in
    // place.
    bool refused = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
        errno == ECONNREFUSED;
    close(probe);
    if (refused) {
        unlink(path.c_str());
    }
}

}  // namespace

ChannelPipeServer::ChannelPipeServer(const std::string& name)
    : StreamChannelServer(TYPE_PIPE, PIPE_SERVER_TEXTS), name(name)
{
}

std::shared_ptr<ChannelPipeServer> CreateChannelPipeServer(const std::string& name)
{
    return std::make_shared<ChannelPipeServer>(name);
}

std::shared_ptr<Channel> ChannelPipeServer::CreateAcceptedChannel()
{
    // The accepted channel gets the listening stream to accept its connection from.
    return CreateAcceptedChannelPipe(&listener.stream);
}

int ChannelPipeServer::InitStream(uv_loop_t* loop)
{
    return uv_pipe_init(loop, &listener.pipe, 0);
}

int ChannelPipeServer::Bind()
{
    if (FitsSocketPath(name)) {
        RemoveStaleSocket(name);
    }
    // A name that does not fit never reaches uv_pipe_bind and yields UV_ENAMETOOLONG.
    const int status = FitsSocketPath(name) ? uv_pipe_bind(&listener.pipe, name.c_str()) : UV_ENAMETOOLONG;
    if (status != 0) {
        NotifyError(-1, "Channel Server - pipe server: Bind error.");
    }
    return status;
}

uv_connection_cb ChannelPipeServer::ConnectionCallback()
{
    return PipeServerConnectionCb;
}

}  // namespace Dap

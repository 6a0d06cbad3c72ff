#include "ServerSocket.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "Log.h"
#include "SocketPath.h"
#include "StaleSocketFile.h"

namespace {

// The connections accepted by every server and not closed yet, with the server
// that accepted each. Java hands descriptors back as plain numbers, so this is
// what keeps a number from being closed twice, or closed once it names another file.
class OpenConnections {
public:
    void Add(int fd, const ServerSocket* owner)
    {
        std::lock_guard lock(mutex);
        owners[fd] = owner;
    }

    // Shuts down and closes `fd` when it is an open connection; false otherwise.
    bool Close(int fd)
    {
        std::lock_guard lock(mutex);
        if (owners.erase(fd) == 0) {
            return false;
        }
        shutdown(fd, SHUT_RDWR);
        close(fd);
        return true;
    }

    // A second descriptor of `fd` when it is an open connection of `owner`, else -1.
    int Duplicate(int fd, const ServerSocket* owner)
    {
        std::lock_guard lock(mutex);
        auto found = owners.find(fd);
        if (found == owners.end() || found->second != owner) {
            return -1;
        }
        return fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }

private:
    std::mutex mutex;
    std::unordered_map<int, const ServerSocket*> owners;
};

OpenConnections& Connections()
{
    static auto* connections = new OpenConnections;  // never destroyed: Java threads may outlive exit
    return *connections;
}

// Whether the peer of `fd` is still connected, seen without waiting and without
// taking a byte.
bool PeerConnected(int fd)
{
    char probe = 0;
    long peeked = recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked > 0 || (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

void CloseConnection(int fd, const char* closedText)
{
    if (Connections().Close(fd)) {
        DebugLog().stream << closedText;
    } else {
        DebugLog().stream << "not an open connection== " << fd;
    }
}

}  // namespace

bool ServerSocket::CreateNamePipe(std::string name, int id, OpenMode, TransMode)
{
    path = GetCommandPipeName(name + "_" + std::to_string(id));
    sockaddr_un address;
    if (!FillSocketAddress(path, address)) {
        return false;
    }
    DebugLog().stream << "length== " << path.size();
    DebugLog().stream << "sun_path== " << address.sun_path;

    socketHandle = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    DebugLog().stream << "create socketHandle== " << socketHandle;
    if (socketHandle < 0) {
        DebugLog().stream << "Request socket failed";
        return false;
    }
    DebugLog().stream << "server socket ok";

    // A server of this name and id that crashed left its file: it would make the bind fail.
    if (IsStaleSocketFile(path, address) && unlink(path.c_str()) == 0) {
        DebugLog().stream << "stale socket file removed== " << path;
    }
    const char* failure = nullptr;
    if (bind(socketHandle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        failure = "bind error";
    } else if (chmod(path.c_str(), 0600) != 0) {
        failure = "chmod error";
    } else {
        DebugLog().stream << "server bind ok";
        if (listen(socketHandle, 1000) == -1) {
            failure = "listen error";
        }
    }
    if (failure != nullptr) {
        DebugLog().stream << failure;
        close(socketHandle);
        socketHandle = -1;
        return false;
    }
    DebugLog().stream << "server listen ok";
    return true;
}

long ServerSocket::WaitForConnect()
{
    DebugLog().stream << "wait socketHandle== " << socketHandle;
    int fd = accept4(socketHandle, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd == -1) {
        DebugLog().stream << "accept 错误";
        return -1;
    }
    Connections().Add(fd, this);
    lastConnection = fd;
    DebugLog().stream << "client 发起连接...";
    return fd;
}

long ServerSocket::ReadData(char* buffer, unsigned long size, int fd)
{
    DebugLog().stream << "come in ServerSocket reaData";
    // recv of nothing would wait for a byte and then report 0, as if the peer
    // had closed; a closed peer is still reported as for any read.
    if (size == 0 && PeerConnected(fd)) {
        DebugLog().stream << "readSize== 0";
        return 0;
    }
    auto count = static_cast<int32_t>(recv(fd, buffer, size, 0));
    DebugLog().stream << "readSize== " << count;
    if (count == 0) {
        DebugLog().stream << "LocalSocket::ReadData Server is shut down";
        return -2;
    }
    if (count < 0) {
        DebugLog().stream << "LocalSocket::ReadData ReadFile failed";
    }
    return count;
}

long ServerSocket::WriteData(const void* data, unsigned long size) const
{
    if (size >= UINT32_MAX + 1UL) {
        DebugLog().stream << "LocalSocket::WriteData lenght must < UINT32_MAX";
        return 0;
    }
    // A duplicate keeps the connection from being closed and its number reused mid-send.
    int connection = Connections().Duplicate(lastConnection, this);
    long count = send(connection >= 0 ? connection : socketHandle, data, size, MSG_NOSIGNAL);
    if (connection >= 0) {
        close(connection);
    }
    if (count == 0) {
        DebugLog().stream << "LocalSocket::WriteData Server is shut down";
    } else if (count < 0) {
        DebugLog().stream << "LocalSocket::WriteData ReadFile failed";
    }
    return count;
}

void ServerSocket::DisconnectFromServer(int fd)
{
    CloseConnection(fd, "come in disconnect from server");
}

void ServerSocket::CloseHandleFromServer(int fd)
{
    CloseConnection(fd, "come in closeHandle.");
}

std::string ServerSocket::GetCommandPipeName(std::string name) const
{
    return CommandPipePath(name);
}

std::string ServerSocket::GetImagePipeName(std::string name) const
{
    return ImagePipePath(name);
}

#include "LocalSocket.h"

#include <cerrno>
#include <cstdint>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Log.h"
#include "SocketPath.h"

namespace {

// Whether the file at `path`, or what a symlink there names, belongs to another user.
bool OwnedByAnotherUser(const char* path)
{
    struct stat file {};
    if (lstat(path, &file) != 0) {
        return false;  // nothing there: the connect itself fails
    }
    if (file.st_uid != geteuid()) {
        return true;
    }
    return S_ISLNK(file.st_mode) && stat(path, &file) == 0 && file.st_uid != geteuid();
}

// The socket file lies in a directory that every user can write to, so anyone
// may have put a socket or a symlink there. Only a file of this process's user,
// listened on by a process of this user, is talked to: anything else is a
// failed connect (-1), and nothing is sent on it.
int ConnectToOwnPeer(int fd, const sockaddr_un& address)
{
    if (OwnedByAnotherUser(address.sun_path)) {
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return -1;
    }
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
        return -1;
    }
    return 0;
}

}  // namespace

LocalSocket::~LocalSocket()
{
    DisconnectFromServer();
}

bool LocalSocket::ConnectToServer(std::string name, OpenMode, TransMode)
{
    DisconnectFromServer();  // a second connect must not leak the first descriptor
    std::string path = GetCommandPipeName(name);
    DebugLog().stream << "socketFile== " << path;
    sockaddr_un address;
    if (!FillSocketAddress(path, address)) {
        return false;
    }
    DebugLog().stream << "sun_path== " << address.sun_path;

    socketHandle = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    DebugLog().stream << "socketHandle== " << socketHandle;
    if (socketHandle < 0) {
        DebugLog().stream << "Request socket failed";
        return false;
    }
    DebugLog().stream << "socketHandle== " << socketHandle;

    int result = ConnectToOwnPeer(socketHandle, address);
    if (result != 0) {
        DebugLog().stream << "connect socket failed == " << result;
        DebugLog().stream << "connect socket failed";
        DisconnectFromServer();
        return false;
    }
    return true;
}

int LocalSocket::DisconnectFromServer()
{
    if (socketHandle < 0) {
        return -1;
    }
    shutdown(socketHandle, SHUT_RDWR);
    int result = close(socketHandle);
    socketHandle = -1;
    return result;
}

std::string LocalSocket::GetCommandPipeName(std::string name) const
{
    return CommandPipePath(name);
}

std::string LocalSocket::GetImagePipeName(std::string name) const
{
    return ImagePipePath(name);
}

long LocalSocket::ReadData(char* buffer, unsigned long size) const
{
    if (size >= UINT32_MAX + 1UL) {
        DebugLog().stream << "LocalSocket::ReadData lenght must < UINT32_MAX";
        return -1;
    }
    if (size == 0) {
        return 0;  // recv of nothing would give 0 with bytes waiting, the sign of a closed server
    }
    int waiting = 0;
    if (ioctl(socketHandle, FIONREAD, &waiting) != 0 || waiting <= 0) {
        return 0;
    }
    auto count = static_cast<int32_t>(recv(socketHandle, buffer, size, MSG_DONTWAIT));
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return 0;  // another reader took the waiting bytes
    }
    if (count == 0) {
        DebugLog().stream << "LocalSocket::ReadData Server is shut down";
    } else if (count < 0) {
        DebugLog().stream << "LocalSocket::ReadData ReadFile failed";
    }
    return count;
}

long LocalSocket::WriteData(const void* data, unsigned long size) const
{
    if (size >= UINT32_MAX + 1UL) {
        DebugLog().stream << "LocalSocket::WriteData lenght must < UINT32_MAX";
        return 0;
    }
    long count = send(socketHandle, data, size, MSG_NOSIGNAL);
    if (count == 0) {
        DebugLog().stream << "LocalSocket::WriteData Server is shut down";
    } else if (count < 0) {
        DebugLog().stream << "LocalSocket::WriteData ReadFile failed";
    }
    DebugLog().stream << "write size= " << count;
    return count;
}

const LocalSocket& LocalSocket::operator<<(const std::string& text) const
{
    WriteData(text.data(), text.size());
    return *this;
}

const LocalSocket& LocalSocket::operator>>(std::string& text) const
{
    char byte = 0;
    while (ReadData(&byte, 1) > 0) {
        text.push_back(byte);
        if (byte == '\0') {
            break;
        }
    }
    return *this;
}

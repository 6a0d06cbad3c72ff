/*
 * Builds the /tmp socket file paths from a caller's name and copies a path into a zeroed
 * Unix-domain address.
 */
#include "SocketPath.h"

#include <cstring>
#include <sys/socket.h>

#include "Log.h"

std::string CommandPipePath(const std::string& name)
{
    return "/tmp/" + name + "_commandPipe";
}

std::string ImagePipePath(const std::string& name)
{
    return "/tmp/" + name + "_imagePipe";
}

bool FillSocketAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // A path exactly as long as the field is refused too, since the copy takes one more byte for
    // its NUL.
    if (path.size() >= sizeof(address.sun_path)) {
        DebugLog().stream << "socket path too long== " << path.size() << " bytes, at most "
                          << sizeof(address.sun_path) - 1;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

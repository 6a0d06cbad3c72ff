#include "StaleSocketFile.h"

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether a socket of this network namespace is bound to `path` (a server that
// listens, or one between its bind and its listen), as /proc/net/unix lists them:
// seven fields, then the path of a bound socket. Nothing when the list cannot be read.
std::optional<bool> IsBoundHere(const std::string& path)
{
    std::ifstream sockets("/proc/net/unix");
    std::string line;
    if (!std::getline(sockets, line)) {
        return std::nullopt;
    }
    while (std::getline(sockets, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 7; ++i) {
            fields >> field;
        }
        std::string boundPath;
        if (fields.get() == ' ' && std::getline(fields, boundPath) && boundPath == path) {
            return true;
        }
    }
    return false;
}

// Whether a connect to `address` is refused, which it is when nobody listens there.
// Non-blocking: a live server whose queue is full makes it fail with EAGAIN
// instead of waiting.
bool ConnectIsRefused(const sockaddr_un& address)
{
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return false;
    }
    bool refused = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
                   errno == ECONNREFUSED;
    close(probe);
    return refused;
}

}  // namespace

bool IsStaleSocketFile(const std::string& path, const sockaddr_un& address)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != geteuid()) {
        return false;
    }
    // A server of this namespace is found without a connection, which it would
    // accept as a client's; without the list nothing is removed. One of another
    // namespace that shares /tmp (a container's) is found by the connect alone.
    const std::optional<bool> boundHere = IsBoundHere(path);
    return boundHere.has_value() && !*boundHere && ConnectIsRefused(address);
}

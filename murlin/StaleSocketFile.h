// The socket file that a server which ended (crashed) left behind at its path.
#pragma once

#include <string>
#include <sys/un.h>

// Whether `path` (the path of `address`) is a socket file of this user, not a
// symlink, on which nobody listens. A server that runs is not disturbed: no
// connection reaches a server of this network namespace.
bool IsStaleSocketFile(const std::string& path, const sockaddr_un& address);

// Socket file names and Unix-domain addresses shared by the client and the server.
#pragma once

#include <string>
#include <sys/un.h>

// "/tmp/" + name + "_commandPipe"
std::string CommandPipePath(const std::string& name);
// "/tmp/" + name + "_imagePipe"
std::string ImagePipePath(const std::string& name);

// Fills `address` with `path`. A path that does not fit the address's path
// field with its terminating NUL is refused with a log line, never truncated.
bool FillSocketAddress(const std::string& path, sockaddr_un& address);

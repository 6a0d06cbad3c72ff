/*
 * Reads /proc/self/status into a stack buffer and reports a tracer when the TracerPid field starts
 * with a nonzero digit; any failure reports none.
 */
#include "platform/DebuggerPresence.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace Dap {

bool IsDebuggerPresent()
{
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[4096];
    ssize_t length = read(fd, buffer, sizeof(buffer) - 1);
    close(fd);
    if (length <= 0) {
        return false;
    }
    buffer[length] = '\0';
    const char* field = strstr(buffer, "TracerPid:");
    if (field == nullptr) {
        return false;
    }
    field += strlen("TracerPid:");
    while (*field == ' ' || *field == '\t') {
        ++field;
    }
    // TracerPid 0 means untraced, so only a leading 1 to 9 counts.
    return *field >= '1' && *field <= '9';
}

}  // namespace Dap

#include "platform/OwnFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Dap {

OwnFile OpenOwnFile(const char* path, int flags)
{
    OwnFile file;
    // Without O_NONBLOCK a fifo at the name would hold the open until some reader came.
    int fd = open(path, (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        file.error = errno;
    } else if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        file.foreign = true;
    } else if ((flags & O_TRUNC) != 0 && ftruncate(fd, 0) != 0) {
        file.error = errno;
    }
    if (file.error != 0 || file.foreign) {
        close(fd);
        return file;
    }
    file.fd = fd;
    return file;
}

}  // namespace Dap

/*
 * Compares two descriptors by the device and inode fstat gives; a failed fstat on either gives
 * false.
 */
#include "platform/SameFile.h"

#include <sys/stat.h>

namespace Dap {

bool IsSameFile(int fd, int otherFd)
{
    struct stat one {};
    struct stat other {};
    return fstat(fd, &one) == 0 && fstat(otherFd, &other) == 0 && one.st_dev == other.st_dev &&
        one.st_ino == other.st_ino;
}

}  // namespace Dap

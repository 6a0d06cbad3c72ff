#pragma once

namespace Dap {

// Whether two open descriptors lead to the same file (device and inode): two ends of one
// pipe, one terminal, one socket. False when either is not open.
bool IsSameFile(int fd, int otherFd);

}  // namespace Dap

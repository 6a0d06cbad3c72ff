/*
 * Points standard error at /dev/null only when IsSameFile finds it shares standard output's file.
 */
#include "platform/SharedStandardError.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/SameFile.h"

namespace Dap {

bool SilenceStandardErrorSharedWithOutput()
{
    if (!IsSameFile(STDERR_FILENO, STDOUT_FILENO)) {
        return false;
    }
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0) {
        return false;
    }
    const bool pointed = dup2(nowhere, STDERR_FILENO) >= 0;
    // After dup2, descriptor 2 holds its own copy, so this one is closed whether or not dup2
    // succeeded.
    close(nowhere);
    return pointed;
}

}  // namespace Dap

#pragma once

namespace Dap {

// What opening a file of our own gave.
struct OwnFile {
    int fd = -1;           // the open descriptor, -1 on failure
    int error = 0;         // errno of a failed open
    bool foreign = false;  // the name held a file of another user, or no regular file
};

// Opens path for writing as a file of this process's user, for logs and crash reports
// that may sit in a shared directory: a missing file is created 0600; a link is not
// followed; a file that another user owns (one planted there) or that is no regular file
// is closed again untouched. O_TRUNC in flags truncates only a file that passed these
// checks. Async-signal-safe: open, fstat, ftruncate and close only.
OwnFile OpenOwnFile(const char* path, int flags);

}  // namespace Dap

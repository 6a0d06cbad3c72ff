/*
 * Validates launch paths with stat, reporting the first failing check in order: existence, file
 * type, then execute permission; stat follows symbolic links, so a link to a suitable target
 * passes.
 */
#include "platform/LaunchPaths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Dap {

std::optional<std::string> ProgramRefusal(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return "the program does not exist";
    }
    if (!S_ISREG(status.st_mode)) {
        return "the program is not a regular file";
    }
    // After the type check, since directories usually carry the execute bit too.
    if (access(path.c_str(), X_OK) != 0) {
        return "the program is not executable";
    }
    return std::nullopt;
}

std::optional<std::string> WorkingDirectoryRefusal(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return "the working directory \"" + path + "\" does not exist";
    }
    if (!S_ISDIR(status.st_mode)) {
        return "the working directory \"" + path + "\" is not a directory";
    }
    return std::nullopt;
}

}  // namespace Dap

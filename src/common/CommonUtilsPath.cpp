#include "common/CommonUtilsPath.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "common/CommonUtilsString.h"

namespace Dap::CommonUtils {

namespace {

constexpr mode_t DIRECTORY_MODE = 0700;

// The characters a file name may not hold, whatever the system allows.
constexpr char ILLEGAL_NAME_CHARACTERS[] = "/:*?<>|\"";

bool ExistsOrCreated(const std::string& level)
{
    return FileExists(level) || mkdir(level.c_str(), DIRECTORY_MODE) == 0;
}

}  // namespace

bool FileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

bool PathExists(const std::string& path)
{
    return !path.empty() && FileExists(path);
}

bool RemoveFile(const std::string& path)
{
    return !FileExists(path) || std::remove(path.c_str()) == 0;
}

bool CreateDir(const std::string& path)
{
    return PathExists(path) || mkdir(path.c_str(), DIRECTORY_MODE) == 0;
}

bool CreateDirectories(const std::string& path)
{
    if (PathExists(path)) {
        return true;
    }
    const std::vector<std::string> pieces = Split(path, "/", false);
    if (pieces.empty()) {
        return false;
    }
    // An absolute path starts at the root, which always exists; a relative one at its
    // first element, which must exist already.
    const bool absolute = path.front() == '/';
    std::string level = absolute ? "/" + pieces.front() : pieces.front();
    if (absolute ? !ExistsOrCreated(level) : !FileExists(level)) {
        return false;
    }
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        level += "/" + pieces[i];
        if (!ExistsOrCreated(level)) {
            return false;
        }
    }
    return true;
}

bool CheckPath(std::string& path, std::string& error)
{
    if (path.size() > MAX_PATH_LENGTH) {
        error = "path is too long!";
        return false;
    }
    // The C calls that later get this path would silently stop at an embedded NUL.
    if (path.find('\0') != std::string::npos) {
        error = "path is illegal!";
        return false;
    }
    path = std::filesystem::path(path).lexically_normal().string();
    return true;
}

bool CheckFilePath(const std::string& path, std::string& error)
{
    if (path.empty()) {
        error = "path is empty.";
        return false;
    }
    if (GetFileName(path).find_first_of(ILLEGAL_NAME_CHARACTERS) != std::string::npos) {
        error = "path has illegal characters.";
        return false;
    }
    if (!FileExists(path)) {
        error = "path does not exist." + path;
        return false;
    }
    return true;
}

std::string GetFileName(const std::string& path)
{
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace Dap::CommonUtils

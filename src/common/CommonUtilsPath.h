#pragma once

#include <string>

// File-system paths use "/" as their separator; GetFileName, a pure text helper,
// also splits at "\".
namespace Dap::CommonUtils {

// The longest path CheckPath accepts.
inline constexpr std::size_t MAX_PATH_LENGTH = 260;

bool FileExists(const std::string& path);
// False for the empty text without touching the file system.
bool PathExists(const std::string& path);
// True when the path is gone afterwards (also when it never existed).
bool RemoveFile(const std::string& path);
// Creates one level (mode 0700); true when it exists already.
bool CreateDir(const std::string& path);
// Creates every missing level. The first piece of a relative path must exist;
// an absolute path starts at the root. Levels made before a failure stay.
bool CreateDirectories(const std::string& path);
// Refuses paths over MAX_PATH_LENGTH and otherwise normalises "." and ".." in place,
// without looking at the file system.
bool CheckPath(std::string& path, std::string& error);
// Non-empty, no illegal character in the last element, and existing.
bool CheckFilePath(const std::string& path, std::string& error);
// The text after the last "/" or "\", or the whole text when there is none.
std::string GetFileName(const std::string& path);

}  // namespace Dap::CommonUtils

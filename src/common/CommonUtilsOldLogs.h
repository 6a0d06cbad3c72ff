#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pruning of the log directory at start-up: log files older than an age limit go, and of
// the younger ones only the newest maxCount stay. A log file is a file named as ferrand's
// logger names its files, prefix_<14-digit date and time>_<number>.extension; every other
// file is left alone. Every failure is silent.
namespace Dap::CommonUtils {

// Times are nanoseconds since the Unix epoch: files created within one second keep
// their order, so the newest ones (a run's own new log among them) are always kept.
struct FileTimeInfo {
    std::string path;
    int64_t createTime = 0;
};

// One entry of a directory listing.
struct DirEntry {
    std::string name;
    bool isDirectory = false;
    int64_t createTime = 0;  // birth time, or modification time where there is none
};

// Does nothing unless days > 0 and maxCount > 0. A file that a running ferrand holds
// (its live log) is skipped.
void DeleteOldLogs(const std::string& dir, const std::string& prefix, const std::string& extension,
    const float& days, const int& maxCount);

// The paths to delete, reading dir and the clock: first the files past the age limit
// in listing order, then the surplus younger ones from the oldest on.
std::vector<std::string> GetExpiredLogFiles(const std::string& dir, const std::string& prefix,
    const std::string& extension, const float& days, const int& maxCount);
// The same over a given listing of dir and a given now.
std::vector<std::string> GetExpiredLogFiles(const std::string& dir, const std::string& prefix,
    const std::string& extension, const float& days, const int& maxCount,
    const std::vector<DirEntry>& entries, int64_t now);

// Deletes the file at path unless a running ferrand holds it (its live log); a link is
// deleted as it is. Silent.
void RemoveUnlessHeld(const std::string& path);

// The entries of dir except "." and ".."; empty when it cannot be read.
std::vector<DirEntry> ListDirectory(const std::string& dir);

// Sorts records by createTime and gives the paths of the count oldest (none for
// count <= 0, all for count beyond the size).
std::vector<std::string> GetOldestFiles(std::vector<FileTimeInfo>& records, int count);

}  // namespace Dap::CommonUtils

#include "common/CommonUtilsOldLogs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/CommonUtilsString.h"

namespace Dap::CommonUtils {

namespace {

// The age limit in seconds: hours, minutes and seconds multiplied in float. Values
// beyond int32 saturate (NaN counts as unlimited) instead of wrapping, which would
// move the cutoff into the future and delete every log.
int64_t AgeLimitSeconds(float days)
{
    const float seconds = 24.0f * days * 60.0f * 60.0f;
    if (!(seconds < 2147483648.0f)) {
        return std::numeric_limits<int32_t>::max();
    }
    if (seconds <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(seconds);
}

constexpr int64_t NANOS_PER_SECOND = 1000000000;

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
}

int64_t Nanoseconds(const struct statx_timestamp& time)
{
    return time.tv_sec * NANOS_PER_SECOND + time.tv_nsec;
}

constexpr std::size_t TIME_DIGITS = 14;

// How many digits follow in text from position on.
std::size_t CountDigits(const std::string& text, std::size_t position)
{
    std::size_t end = position;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    return end - position;
}

// Only a name that a logger of ferrand makes, prefix_<date and time>_<number>.extension:
// without a log path the directory is the working directory, often the user's project,
// where a file of the user's whose name merely begins and ends alike must stay.
bool IsOwnLogName(const std::string& name, const std::string& prefix, const std::string& extension)
{
    const std::string head = prefix + "_";
    const std::string tail = "." + extension;
    if (name.size() < head.size() + tail.size() || !StartsWith(name, head) || !EndsWith(name, tail)) {
        return false;
    }
    const std::string stamp = name.substr(head.size(), name.size() - head.size() - tail.size());
    const std::size_t number = TIME_DIGITS + 1;
    return CountDigits(stamp, 0) == TIME_DIGITS && stamp.size() > number && stamp[TIME_DIGITS] == '_' &&
        CountDigits(stamp, number) == stamp.size() - number;
}

bool IsCandidate(const DirEntry& entry, const std::string& prefix, const std::string& extension)
{
    return !entry.isDirectory && IsOwnLogName(entry.name, prefix, extension);
}

// The entry's type and birth time, its modification time where the file system keeps no
// birth time; links are not followed. False when the entry has gone.
bool ReadEntry(int dirFd, const char* name, DirEntry& entry)
{
    struct statx info {};
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MTIME | STATX_BTIME, &info) != 0) {
        return false;
    }
    entry.name = name;
    entry.isDirectory = S_ISDIR(info.stx_mode);
    entry.createTime = Nanoseconds((info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_mtime);
    return true;
}

}  // namespace

void DeleteOldLogs(const std::string& dir, const std::string& prefix, const std::string& extension,
    const float& days, const int& maxCount)
{
    if (!(days > 0) || maxCount <= 0) {
        return;
    }
    for (const std::string& path : GetExpiredLogFiles(dir, prefix, extension, days, maxCount)) {
        RemoveUnlessHeld(path);
    }
}

std::vector<std::string> GetExpiredLogFiles(const std::string& dir, const std::string& prefix,
    const std::string& extension, const float& days, const int& maxCount)
{
    return GetExpiredLogFiles(dir, prefix, extension, days, maxCount, ListDirectory(dir),
        NowNanoseconds());
}

std::vector<std::string> GetExpiredLogFiles(const std::string& dir, const std::string& prefix,
    const std::string& extension, const float& days, const int& maxCount,
    const std::vector<DirEntry>& entries, int64_t now)
{
    const int64_t cutoff = now - AgeLimitSeconds(days) * NANOS_PER_SECOND;
    std::vector<std::string> expired;
    std::vector<FileTimeInfo> younger;
    for (const DirEntry& entry : entries) {
        if (!IsCandidate(entry, prefix, extension)) {
            continue;
        }
        std::string path = dir + "/" + entry.name;
        if (entry.createTime < cutoff) {
            expired.push_back(std::move(path));
        } else {
            younger.push_back({std::move(path), entry.createTime});
        }
    }
    const auto keep = static_cast<std::size_t>(std::max(maxCount, 0));
    if (younger.size() > keep) {
        for (std::string& path : GetOldestFiles(younger, static_cast<int>(younger.size() - keep))) {
            expired.push_back(std::move(path));
        }
    }
    return expired;
}

// A running ferrand holds a shared lock on the file it logs into; on Linux that file
// could be deleted under it, and everything it logged afterwards would be lost. Only
// a file this process can lock exclusively goes. A link is never a live log (logs are
// never opened through links), so it goes as it is.
void RemoveUnlessHeld(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) {
            std::remove(path.c_str());
        }
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::remove(path.c_str());
    }
    close(fd);
}

std::vector<DirEntry> ListDirectory(const std::string& dir)
{
    std::vector<DirEntry> entries;
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(opendir(dir.c_str()), closedir);
    if (stream == nullptr) {
        return entries;
    }
    const int dirFd = dirfd(stream.get());
    while (const dirent* item = readdir(stream.get())) {
        const std::string name = item->d_name;
        DirEntry entry;
        if (name != "." && name != ".." && ReadEntry(dirFd, item->d_name, entry)) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

std::vector<std::string> GetOldestFiles(std::vector<FileTimeInfo>& records, int count)
{
    std::sort(records.begin(), records.end(),
        [](const FileTimeInfo& a, const FileTimeInfo& b) { return a.createTime < b.createTime; });
    const std::size_t taken = std::min(records.size(), static_cast<std::size_t>(std::max(count, 0)));
    std::vector<std::string> paths;
    paths.reserve(taken);
    for (std::size_t i = 0; i < taken; ++i) {
        paths.push_back(records[i].path);
    }
    return paths;
}

}  // namespace Dap::CommonUtils

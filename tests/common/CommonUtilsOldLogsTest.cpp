/*
 * Tests of the old-log clean-up. GetExpiredLogFiles is fed a listing and a fixed time in
 * nanoseconds. Only files named by the logger's pattern count: prefix, 14 digits, a number and the
 * extension. Those past the age limit expire, and of the younger ones every file beyond maxCount
 * goes oldest first; the result lists the aged files, then the surplus. GetOldestFiles,
 * ListDirectory and DeleteOldLogs are then checked on real temporary directories, with links,
 * non-candidates and a live logger file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/CommonUtils.h"
#include "common/Logger.h"
#include "support/TempDir.h"

namespace {

using namespace Dap::CommonUtils;
using Dap::Test::TempDir;

// Times in seconds; the listing and the clean-up count in nanoseconds.
constexpr int64_t NANOS = 1000000000;
// A fixed instant in seconds, so the cases don't depend on the clock.
constexpr int64_t NOW = 1700000000;
// 259200 seconds, the default age limit of 3 days.
constexpr int64_t THREE_DAYS = 3 * 24 * 60 * 60;
// Thirty days before NOW, far past any age limit used here.
constexpr int64_t LONG_AGO = NOW - 10 * THREE_DAYS;

DirEntry File(const std::string& name, int64_t createSeconds, int64_t nanos = 0)
{
    // A DirEntry holds the name, whether the entry is a directory, and the creation time in
    // nanoseconds.
    return {name, false, createSeconds * NANOS + nanos};
}

// The name of a log file as ferrand's logger makes it: one run's file of that number.
std::string LogName(int number)
{
    return "ferrand_20240101120000_" + std::to_string(number) + ".log";
}

DirEntry Log(int number, int64_t createSeconds, int64_t nanos = 0)
{
    return File(LogName(number), createSeconds, nanos);
}

std::string InLogs(int number)
{
    return "logs/" + LogName(number);
}

std::vector<std::string> Expired(const std::vector<DirEntry>& entries, float days = 3.0f,
    int maxCount = 500)
{
    // The arguments are the directory, the prefix, the extension, the age limit in days, maxCount,
    // the listing and the current time in nanoseconds. The results are "logs/" joined with the
    // name.
    return GetExpiredLogFiles("logs", "ferrand", "log", days, maxCount, entries, NOW * NANOS);
}

int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
}

// The birth time the clean-up reads, or the modification time without one.
int64_t CreationNanos(const std::string& path)
{
    struct statx info {};
    // AT_SYMLINK_NOFOLLOW reads a link's own times. stx_mask tells whether the file system filled
    // in the birth time.
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_BTIME, &info) != 0) {
        return -1;
    }
    const auto& time = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_mtime;
    return time.tv_sec * NANOS + time.tv_nsec;
}

// Creates path with a creation time after `after`: the file system's clock ticks in
// steps of milliseconds, so the file is made again until a tick has passed.
int64_t CreateAfter(const std::string& path, int64_t after)
{
    for (int attempt = 0; attempt < 10000; ++attempt) {
        // The temporary stream closes at the end of the statement, so the file is written before
        // its times are read.
        std::ofstream(path) << "x";
        const int64_t created = CreationNanos(path);
        if (created > after) {
            return created;
        }
        // Rewriting an existing file would keep its birth time, so the file is removed and made
        // anew.
        unlink(path.c_str());
        usleep(1000);
    }
    // After 10000 attempts of about 1 ms each, the caller gets -1.
    return -1;
}

std::vector<std::string> Sorted(std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Only the names ferrand's logger makes are candidates: a user's file that begins with
// "ferrand" and ends with "log" stays, however old, and so does a crash report.
TEST(CommonUtilsOldLogsTest, OnlyNamesOfTheLoggerAreCandidates)
{
    const std::pair<const char*, bool> names[] = {
        {"ferrand_20240101120000_1.log", true},
        {"ferrand_20240101120000_12.log", true},
        {"ferrand-notes.changelog", false},
        {"ferrand_catalog", false},
        {"ferrand_catalog.log", false},
        {"ferrand.log", false},
        {"ferrandlog", false},
        {"Ferrand_20240101120000_1.log", false},
        {"ferrand_2024010112000_1.log", false},
        {"ferrand_202401011200000_1.log", false},
        {"ferrand_2024010112000x_1.log", false},
        {"ferrand_20240101120000.log", false},
        {"ferrand_20240101120000_.log", false},
        {"ferrand_20240101120000_1x.log", false},
        {"ferrand_20240101120000_1.log.txt", false},
        {"ferrand_20240101120000_1.changelog", false},
        {"ferrand_20240101120000_1log", false},
        {"ferrand_20240101120000.dmp", false},
        {"other_20240101120000_1.log", false},
    };
    // A directory with a candidate's name is never returned.
    std::vector<DirEntry> entries = {{"ferrand_20240101120000_2.log", true, LONG_AGO}};
    std::vector<std::string> candidates;
    for (const auto& [name, candidate] : names) {
        entries.push_back(File(name, LONG_AGO));
        if (candidate) {
            candidates.push_back(std::string("logs/") + name);
        }
    }
    EXPECT_EQ(Expired(entries), candidates);
    // Every candidate is already past the age limit, and non-candidates don't use up the count, so
    // a maxCount of 1 changes nothing.
    EXPECT_EQ(Expired(entries, 3.0f, 1), candidates) << "a file that is no candidate counts for nothing";
}

TEST(CommonUtilsOldLogsTest, AgeLimitCutsAtTheSecond)
{
    // The cutoff is NOW minus 259200 seconds. A file one second before it is expired by age, and
    // one exactly at it is not.
    const int64_t cutoff = NOW - THREE_DAYS;
    const std::vector<DirEntry> entries = {Log(1, cutoff - 1), Log(2, cutoff), Log(3, NOW)};
    EXPECT_EQ(Expired(entries), (std::vector<std::string> {InLogs(1)}));
    // With a maxCount of 1, log 3 is the newest and stays, so log 2 goes as surplus.
    EXPECT_EQ(Expired(entries, 3.0f, 1), (std::vector<std::string> {InLogs(1), InLogs(2)}));
}

TEST(CommonUtilsOldLogsTest, OrderWithinOneSecondFollowsTheNanoseconds)
{
    const std::vector<DirEntry> entries = {Log(3, NOW, 3), Log(1, NOW, 1), Log(2, NOW, 2)};
    // All three files share one second, so only the nanoseconds 1, 2 and 3 decide which one is
    // newest.
    EXPECT_EQ(Expired(entries, 3.0f, 1), (std::vector<std::string> {InLogs(1), InLogs(2)}));
    // The cutoff is exact to the nanosecond as well.
    const std::vector<DirEntry> aged = {Log(1, NOW - THREE_DAYS, -1), Log(2, NOW - THREE_DAYS)};
    EXPECT_EQ(Expired(aged), (std::vector<std::string> {InLogs(1)}));
}

TEST(CommonUtilsOldLogsTest, AllButTheNewestAreDeletedOldestFirst)
{
    std::vector<DirEntry> entries;
    for (int i = 0; i < 600; ++i) {
        // 600 files one second apart, all younger than 3 days. The default maxCount of 500 leaves
        // 100 surplus: i from 0 to 99.
        entries.push_back(Log(i, NOW - 1000 + i));
    }
    // Shuffling with a fixed seed shows that the result follows the times, not the order of the
    // listing.
    std::shuffle(entries.begin(), entries.end(), std::mt19937(42));
    std::vector<std::string> oldest;
    for (int i = 0; i < 100; ++i) {
        oldest.push_back(InLogs(i));
    }
    EXPECT_EQ(Expired(entries), oldest);
}

TEST(CommonUtilsOldLogsTest, FilesPastTheAgeLimitDoNotCountTowardsMaxCount)
{
    std::vector<DirEntry> entries;
    std::vector<std::string> old;
    for (int i = 0; i < 700; ++i) {
        // Every 7th of 700 files is old: 0, 7 and so on up to 693, which makes 100. The 600 others
        // are younger.
        const bool isOld = i % 7 == 0;
        entries.push_back(Log(i, isOld ? LONG_AGO + i : NOW - i));
        if (isOld) {
            old.push_back(InLogs(i));
        }
    }
    ASSERT_EQ(old.size(), 100U);
    EXPECT_EQ(Expired(entries, 3.0f, 600), old);
    // One slot short leaves a single surplus among the young files. The oldest of them is i = 699
    // at NOW - 699, listed after the aged files.
    const auto withSurplus = Expired(entries, 3.0f, 599);
    ASSERT_EQ(withSurplus.size(), 101U);
    EXPECT_EQ(withSurplus.back(), InLogs(699));  // the oldest younger file
}

TEST(CommonUtilsOldLogsTest, HugeAgeLimitsKeepEveryFile)
{
    // A limit beyond 68 years saturates instead of wrapping into the future.
    const std::vector<DirEntry> entries = {Log(1, LONG_AGO), Log(2, NOW)};
    for (float days : {1.0e9f, std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_TRUE(Expired(entries, days).empty()) << days;
    }
    // 24856 days is 2147558400 seconds, the first whole day past 2147483647 seconds, and it too
    // keeps both files.
    EXPECT_EQ(Expired(entries, 24856.0f).size(), 0U);
}

TEST(CommonUtilsOldLogsTest, DirectCallsWithoutLimitsTakeEveryYoungerFile)
{
    const std::vector<DirEntry> entries = {Log(2, NOW), Log(1, NOW - 5)};
    const std::vector<std::string> both = {InLogs(1), InLogs(2)};
    // A maxCount of zero or below sets no count limit here, so every candidate is returned, oldest
    // first. DeleteOldLogs refuses such limits instead.
    EXPECT_EQ(Expired(entries, 3.0f, 0), both);
    EXPECT_EQ(Expired(entries, 3.0f, -7), both);
    EXPECT_EQ(Expired(entries, 3.0f, std::numeric_limits<int>::min()), both);
}

TEST(CommonUtilsOldLogsTest, GetOldestFiles)
{
    const std::vector<FileTimeInfo> records = {{"c", 30}, {"a", 10}, {"b", 20}};
    const std::pair<int, std::vector<std::string>> cases[] = {
        {2, {"a", "b"}},
        {3, {"a", "b", "c"}},
        {5, {"a", "b", "c"}},
        {0, {}},
        {-1, {}},
    };
    for (const auto& [count, expected] : cases) {
        auto copy = records;
        // The call sorts its argument by time in place, even when count is 0 or negative. A count
        // beyond the size returns every path.
        EXPECT_EQ(GetOldestFiles(copy, count), expected) << count;
        EXPECT_EQ(copy.front().path, "a");
    }
}

// A real directory: the listing, birth times and removal. Logs 1 to 5 and the link 8 are
// candidates; the user's files, the crash report and the directory are not.
class CommonUtilsOldLogsDirTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Five logger logs, plus files that look alike but are not candidates: a capital "F", a
        // crash report, a changelog, a name without an extension, and an unrelated file.
        for (const std::string& name : {LogName(1), LogName(2), LogName(3), LogName(4), LogName(5),
                 std::string("Ferrand_20240101120000_6.log"), std::string("ferrand_20240101120000.dmp"),
                 std::string("ferrand-notes.changelog"), std::string("ferrand_catalog"), std::string("notes.txt")}) {
            std::ofstream(dir_.File(name)) << name;
        }
        // A directory named like log 7 must be skipped.
        mkdir(dir_.File(LogName(7)).c_str(), 0700);
        std::ofstream(linkTarget_.File("target.log")) << "target";
        // Log 8 is a link into the other directory, so a removal must take the link and leave the
        // target.
        symlink(linkTarget_.File("target.log").c_str(), dir_.File(LogName(8)).c_str());
    }

    std::vector<std::string> Remaining() const
    {
        std::vector<std::string> names;
        for (const DirEntry& entry : ListDirectory(dir_.Path())) {
            names.push_back(entry.name);
        }
        return Sorted(names);
    }

    TempDir dir_;
    TempDir linkTarget_;
    const std::vector<std::string> candidates_ = Sorted({LogName(1), LogName(2), LogName(3), LogName(4),
        LogName(5), LogName(8)});
    const std::vector<std::string> others_ = Sorted({"Ferrand_20240101120000_6.log", "ferrand_20240101120000.dmp",
        "ferrand-notes.changelog", "ferrand_catalog", "notes.txt", LogName(7)});
    // Members are initialised in declaration order, so all_ must stay declared after candidates_
    // and others_.
    const std::vector<std::string> all_ = [this] {
        std::vector<std::string> names = candidates_;
        names.insert(names.end(), others_.begin(), others_.end());
        return Sorted(names);
    }();
};

TEST_F(CommonUtilsOldLogsDirTest, ListingReportsTypesAndCreationTimes)
{
    const int64_t now = NowSeconds();
    const auto entries = ListDirectory(dir_.Path());
    ASSERT_EQ(entries.size(), all_.size());
    for (const DirEntry& entry : entries) {
        EXPECT_EQ(entry.isDirectory, entry.name == LogName(7)) << entry.name;
        // Creation times are in nanoseconds. Dividing by NANOS compares them with the clock,
        // allowing 600 seconds of slack.
        EXPECT_LE(std::abs(entry.createTime / NANOS - now), 600) << entry.name;
    }
    // A missing directory lists as empty, and the call without a listing or a time returns nothing
    // for it either.
    EXPECT_TRUE(ListDirectory(dir_.File("missing")).empty());
    EXPECT_TRUE(GetExpiredLogFiles(dir_.File("missing"), "ferrand", "log", 3.0f, 1).empty());
}

TEST_F(CommonUtilsOldLogsDirTest, EveryCandidateExpiresFourDaysLater)
{
    // Four days past now puts every candidate past the 3-day limit, the link included.
    const int64_t later = (NowSeconds() + 4 * 24 * 3600) * NANOS;
    const auto expired = GetExpiredLogFiles(dir_.Path(), "ferrand", "log", 3.0f, 500,
        ListDirectory(dir_.Path()), later);
    std::vector<std::string> expected;
    for (const std::string& name : candidates_) {
        expected.push_back(dir_.File(name));
    }
    EXPECT_EQ(Sorted(expired), expected);
}

TEST_F(CommonUtilsOldLogsDirTest, DeleteOldLogsKeepsTheNewestCandidatesOnly)
{
    // All six candidates are fresh, so a maxCount of 2 removes the four oldest. Non-candidates
    // stay.
    DeleteOldLogs(dir_.Path(), "ferrand", "log", 3.0f, 2);
    std::vector<std::string> candidates;
    std::vector<std::string> others;
    for (const std::string& name : Remaining()) {
        const bool candidate = std::find(candidates_.begin(), candidates_.end(), name) != candidates_.end();
        (candidate ? candidates : others).push_back(name);
    }
    EXPECT_EQ(candidates.size(), 2U);
    EXPECT_EQ(others, others_);
    EXPECT_TRUE(FileExists(linkTarget_.File("target.log"))) << "a link goes, never its target";
}

// Files made one after the other, most of them within one second: the listing keeps
// their order, and the surplus goes oldest first.
TEST(CommonUtilsOldLogsOrderTest, FilesOfOneSecondGoOldestFirst)
{
    TempDir dir;
    const std::vector<std::string> names = {LogName(1), LogName(2), LogName(3), LogName(4)};
    int64_t last = 0;
    for (const std::string& name : names) {
        // Each file is made strictly after the one before, starting from time 0.
        last = CreateAfter(dir.File(name), last);
    }
    std::vector<DirEntry> entries = ListDirectory(dir.Path());
    // The listing order is not defined, so entries are sorted by name before their times are
    // compared.
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), names.size());
    for (size_t i = 1; i < entries.size(); ++i) {
        EXPECT_LT(entries[i - 1].createTime, entries[i].createTime) << entries[i].name;
    }
    // Two of four fresh files must go, and they are the two made first.
    DeleteOldLogs(dir.Path(), "ferrand", "log", 3.0f, 2);
    EXPECT_FALSE(FileExists(dir.File(names[0])));
    EXPECT_FALSE(FileExists(dir.File(names[1])));
    EXPECT_TRUE(FileExists(dir.File(names[2])));
    EXPECT_TRUE(FileExists(dir.File(names[3])));
}

// The file a logger writes is live, however old it looks; the clean-up passes it by and
// the logger's later lines still reach the directory.
TEST(CommonUtilsOldLogsOrderTest, FileOfALiveLoggerIsNeverDeleted)
{
    TempDir dir;
    // Given a name without a number, the logger writes to the file numbered 1, as the next line
    // checks.
    Dap::Logger live(dir.File("ferrand_20240101120000.log"), Dap::Logger::DEFAULT_LIMIT, Dap::LogLevel::INFO);
    ASSERT_EQ(live.CurrentFileName(), dir.File(LogName(1)));
    // The other logs are made strictly later, so the live file is the oldest candidate.
    int64_t last = CreationNanos(live.CurrentFileName());
    for (int number : {2, 3, 4}) {
        last = CreateAfter(dir.File(LogName(number)), last);
    }
    // A maxCount of 1 keeps log 4 as the newest. Logs 2 and 3 go, and the live file is passed by
    // even though it is oldest.
    DeleteOldLogs(dir.Path(), "ferrand", "log", 3.0f, 1);
    EXPECT_TRUE(FileExists(live.CurrentFileName()));
    EXPECT_FALSE(FileExists(dir.File(LogName(2))));
    EXPECT_FALSE(FileExists(dir.File(LogName(3))));
    EXPECT_TRUE(FileExists(dir.File(LogName(4))));
    live.Write("after the clean-up\n");
    std::ifstream in(live.CurrentFileName());
    std::string line;
    // The first line read back is the one written after the clean-up, so the file on disk is still
    // the logger's own.
    EXPECT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "after the clean-up");
}

TEST_F(CommonUtilsOldLogsDirTest, DeleteOldLogsWithoutPositiveLimitsTouchesNothing)
{
    // A zero, negative or NaN age limit, or a maxCount of zero or below, makes DeleteOldLogs
    // remove nothing.
    const std::pair<float, int> limits[] = {{0.0f, 500}, {-1.0f, 500}, {3.0f, 0}, {3.0f, -1},
        {std::numeric_limits<float>::quiet_NaN(), 500}};
    for (const auto& [days, maxCount] : limits) {
        DeleteOldLogs(dir_.Path(), "ferrand", "log", days, maxCount);
        EXPECT_EQ(Remaining(), all_) << days << " days, " << maxCount << " files";
    }
}

}  // namespace

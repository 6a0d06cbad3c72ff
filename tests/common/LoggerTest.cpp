/*
 * Tests the logger: the layout of each line, messages cut at MESSAGE_BOUND, level names and
 * thresholds, size limits, rotation into numbered files, how many old files are kept, appending to
 * an existing file, and concurrent writers. Tests of the macros write into the process-wide logger
 * and find their own lines by a marker in the file it is currently writing. Tests of rotation and
 * the threshold build a Logger of their own in a temporary directory, so its files are closed when
 * it leaves scope.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "common/Log.h"
#include "common/LogMask.h"
#include "support/TempDir.h"

namespace {

using Dap::Logger;
using Dap::LogLevel;

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Lines of the process-wide log that contain marker.
std::vector<std::string> LoggedLinesWith(const std::string& marker)
{
    std::vector<std::string> found;
    // Reads the file the process-wide logger is writing now, so lines in files it has already
    // rotated away from are not seen.
    for (const auto& line : ReadLines(Logger::GetInstance().CurrentFileName())) {
        if (line.find(marker) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

TEST(LoggerTest, LineFormat)
{
    const char* nothing = nullptr;
    // A null char pointer adds nothing, true is written as 1, and the JSON is written compactly
    // with "é" unescaped.
    LOGW("format-marker ", 42, " ", uint32_t {4294967295U}, " ", true, nothing, " ", nlohmann::json {{"a", "é"}});
    auto lines = LoggedLinesWith("format-marker");
    ASSERT_EQ(lines.size(), 1U);
    const std::regex expected(
        R"(\[FERRAND\] \| \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \| \[Warn\] \(LoggerTest\.cpp, TestBody, line: \d+\) \| )"
        R"(format-marker 42 4294967295 1 \{"a":"é"\})");
    EXPECT_TRUE(std::regex_match(lines[0], expected)) << lines[0];
}

TEST(LoggerTest, PieceWithLineBreaksMakesOneEntry)
{
    // Each line break in a piece starts a new line of the file without a prefix, so only the first
    // line of the entry carries the tag and location.
    LOGI("multi-marker first\nmulti-marker second");
    auto lines = LoggedLinesWith("multi-marker");
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1], "multi-marker second");
}

// The message of the one line that contains marker: what follows its place.
std::string LoggedMessage(const std::string& marker)
{
    auto lines = LoggedLinesWith(marker);
    if (lines.size() != 1U) {
        ADD_FAILURE() << marker << ": " << lines.size() << " lines";
        return "";
    }
    // The message starts after ") | ", which ends the location part of the prefix.
    const size_t place = lines[0].find(") | ");
    return place == std::string::npos ? "" : lines[0].substr(place + 4);
}

constexpr size_t BOUND = Dap::LogLine::MESSAGE_BOUND;

// marker, then "a" up to size bytes.
std::string Filler(const std::string& marker, size_t size)
{
    // Needs size to be at least the length of the marker.
    return marker + std::string(size - marker.size(), 'a');
}

// The message as a line shows it: whole, or its first shown bytes and the note of the cut.
std::string Shown(const std::string& message, size_t shown)
{
    // npos marks a message shown whole.
    if (shown == std::string::npos) {
        return message;
    }
    return message.substr(0, shown) + " ... [cut after " + std::to_string(shown) + " of " +
        std::to_string(message.size()) + " bytes]";
}

TEST(LoggerTest, MessagesOverTheBoundAreCutAtACharacterAndSayTheirLength)
{
    struct Case {
        const char* label;
        std::string tail;  // after the filler of BOUND - 4 bytes
        size_t shown;
    };
    // Each message is BOUND - 4 bytes of filler followed by the tail. With "aaa" and a two-byte
    // character the total is BOUND + 1, and the character covers bytes BOUND - 1 and BOUND, so the
    // cut moves back to BOUND - 1. After "aa" a four-byte character covers BOUND - 2 to BOUND + 1,
    // so the cut falls at BOUND - 2. Continuation bytes that start no character are cut at BOUND
    // itself.
    const Case cases[] = {
        {"at the bound", "aaaa", std::string::npos},
        {"one byte over", "aaaab", BOUND},
        {"inside a two-byte character", "aaa\u00E9", BOUND - 1},
        {"after a two-byte character", "aa\u00E9b", BOUND},
        {"inside a four-byte character", "aa\U0001F600", BOUND - 2},
        {"after a four-byte character", "\U0001F600b", BOUND},
        {"bytes that start no character", std::string(8, '\x80'), BOUND},
    };
    int number = 0;
    for (const Case& c : cases) {
        const std::string message = Filler("cut-marker-" + std::to_string(++number) + " ", BOUND - 4) + c.tail;
        LOGI(message);
        // The first 16 bytes hold the numbered marker, so each message is found on its own.
        EXPECT_EQ(LoggedMessage(message.substr(0, 16)), Shown(message, c.shown)) << c.label;
    }
}

// The bound holds for the whole message, whatever its pieces; passwords are masked
// before the message is cut.
TEST(LoggerTest, EveryKindOfPieceCountsTowardsTheBound)
{
    // Two halves of the bound plus a number and a space go over the bound, and the cut falls
    // inside the second filler.
    const std::string filler = Filler("pieces-marker-1 ", BOUND / 2);
    LOGI(filler, 1234567, " ", filler);
    EXPECT_EQ(LoggedMessage("pieces-marker-1 "), Shown(filler + "1234567 " + filler, BOUND));

    // Forty thousand numbers give a dump of about 80000 bytes, which is cut like text.
    const nlohmann::json numbers(std::vector<int>(40000, 7));
    LOGI("pieces-marker-2 ", numbers);
    EXPECT_EQ(LoggedMessage("pieces-marker-2 "), Shown("pieces-marker-2 " + numbers.dump(), BOUND));

    // The secret alone is as long as the bound, but the message is masked before it is measured,
    // so it is shown whole.
    const std::string secret(BOUND, 's');
    const std::string withLongPassword = R"({"password":")" + secret + R"(","user":"u"})";
    LOGI("pieces-marker-3 ", Dap::PasswordsMasked{withLongPassword});
    EXPECT_EQ(LoggedMessage("pieces-marker-3 "), R"(pieces-marker-3 {"password":"***","user":"u"})");

    // The cut falls inside the filler, before the password; the length in the note is that of the
    // masked message.
    const std::string passwordLate = Filler("{", BOUND) + R"(","password":")" + secret + R"("})";
    LOGI("pieces-marker-4 ", Dap::PasswordsMasked{passwordLate});
    EXPECT_EQ(LoggedMessage("pieces-marker-4 "), Shown("pieces-marker-4 " + Dap::MaskPasswords(passwordLate), BOUND));
}

TEST(LoggerTest, SourceFileNameIsTheTextAfterTheLastSeparator)
{
    EXPECT_EQ(Dap::GetSourceFileName("C:\\src\\common\\Logger.cpp"), "Logger.cpp");
    EXPECT_EQ(Dap::GetSourceFileName("/work/src/main/main.cpp"), "main.cpp");
    EXPECT_EQ(Dap::GetSourceFileName("main.cpp"), "main.cpp");
    EXPECT_EQ(Dap::GetSourceFileName(""), "");
}

TEST(LoggerTest, LevelNamesAndTags)
{
    struct Case {
        const char* name;
        LogLevel threshold;
    };
    // Only the upper-case names are known; anything else, lower-case "info" and the empty name
    // included, gives DEBUG.
    const Case cases[] = {
        {"DEBUG", LogLevel::DEBUG}, {"INFO", LogLevel::INFO}, {"WARN", LogLevel::WARN},
        {"ERROR", LogLevel::ERROR}, {"FATAL", LogLevel::FATAL}, {"info", LogLevel::DEBUG},
        {"", LogLevel::DEBUG}, {"verbose", LogLevel::DEBUG},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Logger::LevelFromName(c.name), c.threshold) << c.name;
    }
    const auto& format = Dap::LogFormat::GetInstance();
    EXPECT_EQ(format.GetLevelTag(LogLevel::DEBUG), "[Debug]");
    EXPECT_EQ(format.GetLevelTag(LogLevel::FATAL), "[Fatal]");
    // A value outside the known levels is tagged "[Info]", and the line number is written as
    // given, even when negative.
    EXPECT_EQ(format.GetLevelTag(static_cast<LogLevel>(9)), "[Info]");
    EXPECT_EQ(format.GetLocation("a.cpp", "Run", -3), " (a.cpp, Run, line: -3) |");
}

TEST(LoggerTest, ThresholdFiltersByNumber)
{
    Dap::Test::TempDir dir;
    // Accepts compares levels as numbers: against ERROR, a value above FATAL is accepted and -1 is
    // rejected.
    Logger logger(dir.File("ferrand_x.log"), Logger::DEFAULT_LIMIT, LogLevel::ERROR);
    EXPECT_FALSE(logger.Accepts(LogLevel::WARN));
    EXPECT_TRUE(logger.Accepts(LogLevel::ERROR));
    EXPECT_TRUE(logger.Accepts(LogLevel::FATAL));
    EXPECT_TRUE(logger.Accepts(static_cast<LogLevel>(7)));
    EXPECT_FALSE(logger.Accepts(static_cast<LogLevel>(-1)));
}

TEST(LoggerTest, LimitDoesNotWrapAt32Bits)
{
    // 4096 MiB is 4 GiB, past what 32 bits can hold, and the limit must come out whole.
    EXPECT_EQ(Logger::LimitFromMegabytes(1), 1ULL << 20);
    EXPECT_EQ(Logger::LimitFromMegabytes(32), 32ULL << 20);
    EXPECT_EQ(Logger::LimitFromMegabytes(2048), 2ULL << 30);
    EXPECT_EQ(Logger::LimitFromMegabytes(4096), 4ULL << 30);
    EXPECT_EQ(Logger::LimitFromMegabytes(4097), 4097ULL << 20);
}

TEST(LoggerTest, RotatesToTheNextNumberOnceTheLimitIsReached)
{
    Dap::Test::TempDir dir;
    // 59 bytes and a newline make 60 per write against a limit of 100. File _1 takes two writes
    // (60, then 120, which crosses the limit), _2 the next two and _3 the fifth. The first file
    // already carries the _1 suffix.
    const std::string line(59, 'x');
    {
        Logger logger(dir.File("ferrand_20240101120000.log"), 100, LogLevel::INFO);
        EXPECT_EQ(logger.CurrentFileName(), dir.File("ferrand_20240101120000_1.log"));
        for (int i = 0; i < 5; ++i) {
            logger.Write(line + "\n");
        }
        EXPECT_EQ(logger.CurrentFileName(), dir.File("ferrand_20240101120000_3.log"));
    }
    // The line that crosses the limit stays in its file; the next call starts a new one.
    EXPECT_EQ(ReadLines(dir.File("ferrand_20240101120000_1.log")).size(), 2U);
    EXPECT_EQ(ReadLines(dir.File("ferrand_20240101120000_2.log")).size(), 2U);
    EXPECT_EQ(ReadLines(dir.File("ferrand_20240101120000_3.log")).size(), 1U);
    struct stat info {};
    ASSERT_EQ(stat(dir.File("ferrand_20240101120000_1.log").c_str(), &info), 0);
    // Log files are created readable and writable by their owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
}

// The run's files beyond the newest eight go as the next ones open, except one that
// another running ferrand holds (one started in the same second writes into it too).
TEST(LoggerTest, KeepsTheNewestEightFilesOfItsRun)
{
    Dap::Test::TempDir dir;
    const auto name = [&dir](int number) {
        return dir.File("ferrand_20240101120000_" + std::to_string(number) + ".log");
    };
    {
        // With a limit of 1 byte each write after the first opens a new file, so write i goes to
        // file i. File 1 is held under a shared flock while files 2 to 12 are written. Files 2 to
        // 4 go, the held file 1 stays, and files 5 to 12 are the newest eight.
        Logger logger(dir.File("ferrand_20240101120000.log"), 1, LogLevel::INFO);
        logger.Write("line 1\n");
        const int held = open(name(1).c_str(), O_RDONLY);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_SH), 0);
        for (int i = 2; i <= 12; ++i) {
            logger.Write("line " + std::to_string(i) + "\n");
        }
        close(held);
    }
    for (int number = 1; number <= 12; ++number) {
        const bool kept = number == 1 || number > 12 - Logger::KEPT_FILES;
        EXPECT_EQ(access(name(number).c_str(), F_OK) == 0, kept) << number;
    }
    EXPECT_EQ(ReadLines(name(12)), (std::vector<std::string> {"line 12"}));
}

TEST(LoggerTest, ExistingFileIsAppendedTo)
{
    Dap::Test::TempDir dir;
    // The first write lands after the old content of the existing _1 file; the next, with the
    // limit of 8 bytes passed, goes into _2.
    std::ofstream(dir.File("ferrand_1_1.log")) << "earlier\n";
    {
        Logger logger(dir.File("ferrand_1.log"), 8, LogLevel::INFO);
        logger.Write("later line\n");
        logger.Write("next file\n");
    }
    EXPECT_EQ(ReadLines(dir.File("ferrand_1_1.log")), (std::vector<std::string> {"earlier", "later line"}));
    EXPECT_EQ(ReadLines(dir.File("ferrand_1_2.log")), (std::vector<std::string> {"next file"}));
}

TEST(LoggerTest, ConcurrentWritersNeverTearOrLoseLines)
{
    // 8 threads write 1000 lines each, and each thread's line ends in 40 copies of its own letter
    // ('a' + t). The backreference in the pattern fails if lines from two threads are mixed, and
    // nextLine checks that every thread's lines appear in order.
    constexpr int THREADS = 8;
    constexpr int LINES = 1000;
    std::vector<std::thread> writers;
    for (int t = 0; t < THREADS; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < LINES; ++i) {
                LOGI("concurrent-marker thread=", t, " line=", i, " ", std::string(40, 'a' + t));
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    auto lines = LoggedLinesWith("concurrent-marker");
    ASSERT_EQ(lines.size(), static_cast<size_t>(THREADS * LINES));
    const std::regex whole(R"(\[FERRAND\] \| .* \| \[Info\] \(LoggerTest\.cpp, operator\(\), line: \d+\) \| )"
                           R"(concurrent-marker thread=(\d) line=(\d+) ([a-h])\3{39})");
    std::vector<int> nextLine(THREADS, 0);
    for (const auto& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
        int thread = std::stoi(match[1]);
        EXPECT_EQ(std::stoi(match[2]), nextLine[thread]++);  // each thread's lines in order
    }
}

}  // namespace

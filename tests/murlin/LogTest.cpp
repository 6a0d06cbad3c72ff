/*
 * Checks the logging classes, each built as a temporary whose streamed pieces become one line once
 * the statement ends. DebugLog writes that line to standard output and ErrorLog to standard error,
 * each behind the "[Previewer engine]" prefix. FatalLog also writes to standard error, then exits
 * with status 1. DebugLogWithTimestamp puts a UTC+8 time of day between the prefix and the pieces.
 * CapturedOutput collects file descriptor 1 or 2 until Finish returns what was written there as
 * lines.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>

#include "Log.h"
#include "TestSupport.h"

using murlin_test::CapturedOutput;
using Lines = std::vector<std::string>;

namespace {

constexpr long long kMicrosecondsPerSecond = 1000000;

// Only the stamp that WriteTimestamp writes, with no prefix; for example 4000 microseconds past a
// second shows as ".4".
std::string Stamp(long long epochMicroseconds)
{
    std::ostringstream out;
    DebugLogWithTimestamp::WriteTimestamp(out, epochMicroseconds);
    return out.str();
}

// The line of a stamp, with plain decimal numbers (no leading zeros).
std::string Stamped(int hour, int minute, int second, int millisecond)
{
    // The whole line that DebugLogWithTimestamp writes before its pieces. It is rebuilt from
    // parsed numbers, so a zero-padded field such as "09" in the logged line would not match it.
    return "[Previewer engine] [" + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
           std::to_string(second) + "." + std::to_string(millisecond) + "] ";
}

}  // namespace

TEST(LogTest, DebugLogPrintsThePrefixAndThePiecesOnStandardOutput)
{
    CapturedOutput out(1);
    CapturedOutput err(2);
    DebugLog().stream << "socketFile== " << "/tmp/abc_commandPipe";
    DebugLog().stream << "signed " << -5 << " unsigned " << 7UL;
    // A temporary given no pieces still writes a line, and that line holds just the prefix.
    DebugLog();
    EXPECT_EQ(out.Finish(), (Lines{"[Previewer engine]socketFile== /tmp/abc_commandPipe",
                                   "[Previewer engine]signed -5 unsigned 7", "[Previewer engine]"}));
    EXPECT_EQ(err.Finish(), Lines{});
}

TEST(LogTest, ErrorLogPrintsOnStandardError)
{
    CapturedOutput out(1);
    CapturedOutput err(2);
    ErrorLog().stream << "bad " << 3;
    EXPECT_EQ(out.Finish(), Lines{});
    EXPECT_EQ(err.Finish(), Lines{"[Previewer engine]bad 3"});
}

TEST(LogTest, APieceWithANulEndsTheLineThere)
{
    CapturedOutput out(1);
    // Only "ab" appears; "cd" and the later piece "ef" are both lost.
    DebugLog().stream << std::string("ab\0cd", 5) << "ef";
    EXPECT_EQ(out.Finish(), Lines{"[Previewer engine]ab"});
}

TEST(LogTest, FatalLogPrintsOnStandardErrorAndExitsWithStatus1)
{
    // The statement runs in a death-test child. The anchored pattern requires standard error to
    // hold exactly that one line.
    EXPECT_EXIT(FatalLog().stream << "the end " << 42, testing::ExitedWithCode(1),
                "^\\[Previewer engine\\]the end 42\n$");
}

// (3600 + 120 + 3) s + 4000 µs is 01:02:03.004 UTC. Adding 8 hours gives 9:2:3, and 4000 µs is 4
// ms. Likewise 20 + 8 = 28 wraps to hour 4, and 999999 µs gives 999 ms.
TEST(LogTest, TimestampShowsUtcPlus8WithoutLeadingZeros)
{
    // 01:02:03.004 UTC
    EXPECT_EQ(Stamp((3600 + 2 * 60 + 3) * kMicrosecondsPerSecond + 4000), " [9:2:3.4] ");
    // 20:00:00.000 UTC is hour 4 of the next day.
    EXPECT_EQ(Stamp(20 * 3600 * kMicrosecondsPerSecond), " [4:0:0.0] ");
    // Microseconds are cut, not rounded.
    EXPECT_EQ(Stamp(59 * kMicrosecondsPerSecond + 999999), " [8:0:59.999] ");
}

TEST(LogTest, TimestampLogStampsTheCurrentTime)
{
    CapturedOutput out(1);
    DebugLogWithTimestamp().stream << "frame";
    DebugLogWithTimestamp();
    // The logger reads the precise clock; time() reads the kernel's coarse one, which can
    // still show the previous second a few milliseconds after the logger's stamp.
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    Lines lines = out.Finish();
    ASSERT_EQ(lines.size(), 2U);
    int hour = -1, minute = -1, second = -1, millisecond = -1, length = 0;
    // %n stores how many characters the pattern used. Comparing it with the line's size proves
    // that nothing follows "frame".
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "[Previewer engine] [%d:%d:%d.%d] frame%n", &hour, &minute, &second,
                          &millisecond, &length),
              4)
        << lines[0];
    EXPECT_EQ(static_cast<size_t>(length), lines[0].size()) << lines[0];
    EXPECT_EQ(lines[0], Stamped(hour, minute, second, millisecond) + "frame");
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "[Previewer engine] [%d:%d:%d.%d] ", &hour, &minute, &second,
                          &millisecond),
              4)
        << lines[1];
    EXPECT_EQ(lines[1], Stamped(hour, minute, second, millisecond));

    // The time of day is that of UTC+8 whatever the local zone.
    std::time_t stamped = (hour * 60 + minute) * 60 + second;
    std::time_t expected = (now + 8 * 3600) % 86400;
    // Adding 86400 before taking the remainder keeps the difference positive when the two times
    // lie on either side of midnight.
    EXPECT_LE((expected - stamped + 86400) % 86400, 2) << lines[1];
}

TEST(LogTest, GmTimeSafeBreaksDownUtc)
{
    std::tm parts{};
    // tm_year counts from 1900 (100 is 2000) and tm_mon counts from 0 (1 is February).
    LocalDate::GmTimeSafe(parts, 951782400L + 3723);  // 2000-02-29 01:02:03 UTC
    EXPECT_EQ(parts.tm_year, 100);
    EXPECT_EQ(parts.tm_mon, 1);
    EXPECT_EQ(parts.tm_mday, 29);
    EXPECT_EQ(parts.tm_hour, 1);
    EXPECT_EQ(parts.tm_min, 2);
    EXPECT_EQ(parts.tm_sec, 3);
}

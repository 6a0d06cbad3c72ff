/*
 * Prints each log line, built in the object's stream after a "[Previewer engine]" prefix, when the
 * object is destroyed: debug kinds go to standard output, error and fatal kinds to standard error,
 * and the fatal kind then exits with status 1.
 */
#include "Log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr long long kUtcPlus8Milliseconds = 8LL * 60 * 60 * 1000;
}

BaseLog::BaseLog()
{
    stream << "[Previewer engine]";
}

void BaseLog::PrintTo(std::FILE* file) const
{
    if (file != nullptr) {
        std::fprintf(file, "%s\n", stream.str().c_str());
    }
}

DebugLog::~DebugLog()
{
    PrintTo(stdout);
}

DebugLogWithTimestamp::DebugLogWithTimestamp()
{
    GetCurrentTime();
}

DebugLogWithTimestamp::~DebugLogWithTimestamp()
{
    PrintTo(stdout);
}

void DebugLogWithTimestamp::GetCurrentTime()
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    WriteTimestamp(stream, std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

void DebugLogWithTimestamp::WriteTimestamp(std::ostream& out, long long epochMicroseconds)
{
    // Shifting by 8 hours before the UTC breakdown yields UTC+8 fields: 1,500,000 µs gives
    // 28,801,500 ms, seconds 28801, written unpadded as " [8:0:1.500] ".
    long long milliseconds = epochMicroseconds / 1000 + kUtcPlus8Milliseconds;
    long seconds = static_cast<long>(milliseconds / 1000);
    std::tm parts{};
    LocalDate::GmTimeSafe(parts, seconds);
    out << " [" << parts.tm_hour << ":" << parts.tm_min << ":" << parts.tm_sec << "."
        << milliseconds % 1000 << "] ";
}

ErrorLog::~ErrorLog()
{
    PrintTo(stderr);
}

FatalLog::~FatalLog()
{
    PrintTo(stderr);
    std::exit(1);
}

void LocalDate::GmTimeSafe(std::tm& out, const long& seconds)
{
    std::time_t time = seconds;
    gmtime_r(&time, &out);
}

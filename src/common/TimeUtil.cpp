/*
 * Turns the current local time, or a Time the caller already holds, into one of five text layouts.
 * A table keyed by the TimeFormat numbers maps each layout to its static formatter. GetTime and
 * Format look the number up there and give "" for any number not in it. Now reads the system clock
 * and splits it into whole seconds and milliseconds, redoing the local-time conversion only when
 * the second changes.
 */
#include "common/TimeUtil.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <map>

namespace Dap {
namespace {

using Formatter = std::function<std::string(const Time&)>;

const std::map<int, Formatter>& Formatters()
{
    // Every log line reads it, also from detached threads while the process exits.
    static const auto* formatters = new std::map<int, Formatter>{
        {TimeFormat::FULL_MILLIS, TimeUtil::FormatFullMillis},
        {TimeFormat::FULL, TimeUtil::FormatFull},
        {TimeFormat::COMPACT, TimeUtil::FormatCompact},
        {TimeFormat::DATE, TimeUtil::FormatDate},
        {TimeFormat::CLOCK, TimeUtil::FormatClock},
    };
    return *formatters;
}

// Decimal text of value, zero-filled to at least width digits (never cut).
std::string Padded(int32_t value, size_t width)
{
    std::string digits = std::to_string(value);
    // Negative values come back unpadded, and wider values are not cut: Padded(12345, 4) stays
    // "12345".
    if (value < 0 || digits.size() >= width) {
        return digits;
    }
    return std::string(width - digits.size(), '0') + digits;
}

Time Now()
{
    int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    int64_t seconds = nanoseconds / 1000000000;
    // For example, 1700000000123456789 ns gives 1700000000 seconds and 1700000000123 -
    // 1700000000000 = 123 milliseconds.
    int64_t milliseconds = nanoseconds / 1000000 - seconds * 1000;
    // The local-time conversion is the costly part; each thread keeps its last one.
    thread_local int64_t cachedSeconds = -1;
    thread_local std::tm local {};
    // Calls within the same second reuse this thread's earlier fields; only the milliseconds are
    // fresh.
    if (seconds != cachedSeconds) {
        std::time_t clock = static_cast<std::time_t>(seconds);
        localtime_r(&clock, &local);
        cachedSeconds = seconds;
    }
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    return Time {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
        local.tm_sec, static_cast<int32_t>(milliseconds)};
}

}  // namespace

TimeUtil& TimeUtil::GetInstance()
{
    static TimeUtil* instance = new TimeUtil;  // outlives every detached thread
    return *instance;
}

std::string TimeUtil::GetTime(const int& format) const
{
    // Checked before Now, so an unknown layout costs no clock read or local-time conversion.
    if (Formatters().count(format) == 0) {
        return "";
    }
    return Format(Now(), format);
}

std::string TimeUtil::Format(const Time& time, int format)
{
    auto found = Formatters().find(format);
    return found == Formatters().end() ? "" : found->second(time);
}

std::string TimeUtil::FormatDate(const Time& time)
{
    return Padded(time.year, 4) + "-" + Padded(time.month, 2) + "-" + Padded(time.day, 2);
}

std::string TimeUtil::FormatClock(const Time& time)
{
    return Padded(time.hour, 2) + ":" + Padded(time.minute, 2) + ":" + Padded(time.second, 2);
}

std::string TimeUtil::FormatFull(const Time& time)
{
    return FormatDate(time) + " " + FormatClock(time);
}

std::string TimeUtil::FormatFullMillis(const Time& time)
{
    return FormatFull(time) + "." + Padded(time.millisecond, 3);
}

std::string TimeUtil::FormatCompact(const Time& time)
{
    return Padded(time.year, 4) + Padded(time.month, 2) + Padded(time.day, 2) + Padded(time.hour, 2) +
        Padded(time.minute, 2) + Padded(time.second, 2);
}

}  // namespace Dap

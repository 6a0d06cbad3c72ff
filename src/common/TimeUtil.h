#pragma once

#include <cstdint>
#include <string>

namespace Dap {

// Broken-down local time handed to a formatter.
struct Time {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
};

// The five text layouts of the local time.
namespace TimeFormat {
constexpr int FULL_MILLIS = 0;  // 2024-03-05 09:07:02.045
constexpr int FULL = 1;         // 2024-03-05 09:07:02
constexpr int COMPACT = 2;      // 20240305090702
constexpr int DATE = 3;         // 2024-03-05
constexpr int CLOCK = 4;        // 09:07:02
}  // namespace TimeFormat

class TimeUtil {
public:
    static TimeUtil& GetInstance();

    // The current local time in the given layout; "" for a number outside 0 to 4.
    std::string GetTime(const int& format) const;
    // The same layouts applied to a given time, for callers that already hold one.
    static std::string Format(const Time& time, int format);

    static std::string FormatFullMillis(const Time& time);
    static std::string FormatFull(const Time& time);
    static std::string FormatCompact(const Time& time);
    static std::string FormatDate(const Time& time);
    static std::string FormatClock(const Time& time);
};

}  // namespace Dap

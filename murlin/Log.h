// One-line log objects of the previewer bridge. A caller streams the pieces of
// its message into a temporary, and the line is printed when the object dies:
//     DebugLog().stream << "socketFile== " << path;
#pragma once

#include <cstdio>
#include <ctime>
#include <sstream>

// Holds the line being built; the kinds below decide where it goes.
class BaseLog {
public:
    BaseLog(const BaseLog&) = delete;
    BaseLog& operator=(const BaseLog&) = delete;

    std::ostringstream stream;

protected:
    BaseLog();   // writes the "[Previewer engine]" prefix
    ~BaseLog() = default;

    // Prints the text up to its first NUL and a line feed, when `file` exists.
    void PrintTo(std::FILE* file) const;
};

// A line on standard output.
class DebugLog : public BaseLog {
public:
    DebugLog() = default;
    ~DebugLog();
};

// A line on standard output whose prefix is followed by " [H:M:S.ms] " in UTC+8.
class DebugLogWithTimestamp : public BaseLog {
public:
    DebugLogWithTimestamp();
    ~DebugLogWithTimestamp();

    void GetCurrentTime();

    // Writes the stamp of the moment `epochMicroseconds` after the epoch.
    static void WriteTimestamp(std::ostream& out, long long epochMicroseconds);
};

// A line on standard error.
class ErrorLog : public BaseLog {
public:
    ErrorLog() = default;
    ~ErrorLog();
};

// A line on standard error, then the process ends with status 1.
class FatalLog : public BaseLog {
public:
    FatalLog() = default;
    [[noreturn]] ~FatalLog();
};

class LocalDate {
public:
    virtual ~LocalDate() = default;

    // Broken-down UTC time of `seconds` since the epoch; safe on any thread.
    static void GmTimeSafe(std::tm& out, const long& seconds);
};

#pragma once

#include <cstdint>
#include <string>

#include "common/LogLevel.h"

namespace Dap {

// The process-wide log file writer. Each line is one write(2) on a file of this
// user, opened 0600 without following links and held with a shared lock while it is
// written; once a file holds `limit` bytes the next line goes into a new file whose
// number is one higher, and the run's file KEPT_FILES before it is deleted, so that a
// long run fills no disk. A file that cannot be opened ends logging with one line on
// standard error, unless standard error is the console client's stream.
class Logger {
public:
    static constexpr uint64_t DEFAULT_LIMIT = 32ULL << 20;
    // The run's newest files that stay: 256 MiB at the default limit.
    static constexpr int32_t KEPT_FILES = 8;

    // baseName ends in ".log"; the file number is inserted before its last ".".
    // noticesOnStandardError false keeps the line on a file that cannot be opened off
    // standard error.
    Logger(std::string baseName, uint64_t limit, LogLevel threshold, bool noticesOnStandardError = true);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Created by the first log call from the options held at that moment; never destroyed,
    // since detached threads may still log while the process ends.
    static Logger& GetInstance();
    // The threshold for a "--loglevel=" text: exact, case-sensitive names; DEBUG otherwise.
    static LogLevel LevelFromName(const std::string& name);
    // MiB to bytes, in 64 bits so that 4096 MiB is 4 GiB and not 0.
    static uint64_t LimitFromMegabytes(int megabytes);

    bool Accepts(LogLevel level) const;
    void Write(const std::string& line);
    const std::string& CurrentFileName() const { return currentFileName_; }

private:
    void OpenNextFile();
    void RotateIfFull();
    std::string FileName(int32_t number) const;

    std::string baseFileName_;
    uint64_t limit_;
    uint64_t byteCount_ = 0;
    int32_t fileNumber_ = 0;
    int fd_ = -1;
    std::string currentFileName_;
    LogLevel threshold_;
    bool noticesOnStandardError_;
};

}  // namespace Dap

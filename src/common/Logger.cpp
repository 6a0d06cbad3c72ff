#include "common/Logger.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "common/CommonUtilsOldLogs.h"
#include "common/DapParamParser.h"
#include "common/TimeUtil.h"
#include "platform/OwnFile.h"
#include "platform/SameFile.h"

namespace Dap {
namespace {

// Logging stops for good once a file cannot be opened; the user learns it from one line
// on standard error, since the log itself cannot say so.
void ReportNoLog(const std::string& fileName, const OwnFile& file)
{
    std::string reason = file.foreign ? "is not a file of this user"
                                      : std::string("cannot be opened (") + std::strerror(file.error) + ")";
    std::string line = "ferrand: the log file " + fileName + " " + reason + ", no log will be written.\n";
    ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    (void)written;
}

// In console mode standard output is the client's stream until the console channel
// points it elsewhere, which happens after the logger is made: standard error that leads
// where standard output does (a client that merged the two) is the client's stream too,
// which carries nothing but frames.
bool StandardErrorIsConsoleClient(const DapParamParser& options)
{
    return options.GetPort() == -1 && IsSameFile(STDERR_FILENO, STDOUT_FILENO);
}

}  // namespace

Logger::Logger(std::string baseName, uint64_t limit, LogLevel threshold, bool noticesOnStandardError)
    : baseFileName_(std::move(baseName)), limit_(limit), threshold_(threshold),
      noticesOnStandardError_(noticesOnStandardError)
{
    OpenNextFile();
}

Logger::~Logger()
{
    if (fd_ >= 0) {
        close(fd_);
    }
}

Logger& Logger::GetInstance()
{
    static Logger* instance = [] {
        DapParamParser& options = DapParamParser::GetInstance();
        std::string baseName = options.GetLogPath() + "./ferrand_" +
            TimeUtil::GetInstance().GetTime(TimeFormat::COMPACT) + ".log";
        return new Logger(baseName, LimitFromMegabytes(options.GetLogSize()),
            LevelFromName(options.GetLogLevel()), !StandardErrorIsConsoleClient(options));
    }();
    return *instance;
}

LogLevel Logger::LevelFromName(const std::string& name)
{
    static const std::map<std::string, LogLevel> levels = {
        {"DEBUG", LogLevel::DEBUG},
        {"INFO", LogLevel::INFO},
        {"WARN", LogLevel::WARN},
        {"ERROR", LogLevel::ERROR},
        {"FATAL", LogLevel::FATAL},
    };
    auto found = levels.find(name);
    return found == levels.end() ? LogLevel::DEBUG : found->second;
}

uint64_t Logger::LimitFromMegabytes(int megabytes)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(megabytes)) << 20;
}

bool Logger::Accepts(LogLevel level) const
{
    return static_cast<int32_t>(level) >= static_cast<int32_t>(threshold_);
}

void Logger::Write(const std::string& line)
{
    RotateIfFull();
    if (fd_ < 0) {
        return;
    }
    size_t written = 0;
    while (written < line.size()) {
        ssize_t result = write(fd_, line.data() + written, line.size() - written);
        if (result < 0) {
            break;  // a failed write loses this line only; the count keeps the rotation's pace
        }
        written += static_cast<size_t>(result);
    }
    byteCount_ += line.size();
}

std::string Logger::FileName(int32_t number) const
{
    std::string name = baseFileName_;
    std::string suffix = "_" + std::to_string(number);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        name += suffix;
    } else {
        name.insert(dot, suffix);
    }
    return name;
}

void Logger::OpenNextFile()
{
    ++fileNumber_;
    if (fileNumber_ > KEPT_FILES) {
        // A file of the same name that another ferrand started in the same second still
        // writes into is its live log, and stays.
        CommonUtils::RemoveUnlessHeld(FileName(fileNumber_ - KEPT_FILES));
    }
    currentFileName_ = FileName(fileNumber_);
    byteCount_ = 0;
    OwnFile file = OpenOwnFile(currentFileName_.c_str(), O_WRONLY | O_CREAT | O_APPEND);
    fd_ = file.fd;
    if (fd_ < 0) {
        if (noticesOnStandardError_) {
            ReportNoLog(currentFileName_, file);
        }
        return;
    }
    // The shared lock tells the old-log clean-up of any ferrand that this file is live:
    // on Linux an open file can be deleted, and every later line would be lost with it.
    flock(fd_, LOCK_SH | LOCK_NB);
}

void Logger::RotateIfFull()
{
    if (byteCount_ < limit_ || fd_ < 0) {
        return;
    }
    close(fd_);
    fd_ = -1;
    OpenNextFile();
}

}  // namespace Dap

#include "common/LogFormat.h"

#include <map>

namespace Dap {

LogFormat& LogFormat::GetInstance()
{
    static LogFormat* instance = new LogFormat;  // outlives every detached thread
    return *instance;
}

std::string LogFormat::GetLocation(const std::string& file, const std::string& function, int line) const
{
    return " (" + file + ", " + function + ", line: " + std::to_string(line) + ") |";
}

const std::string& LogFormat::GetLevelTag(LogLevel level) const
{
    // Every log line reads it, also from detached threads while the process exits.
    static const auto* tags = new std::map<LogLevel, std::string>{
        {LogLevel::DEBUG, "[Debug]"},
        {LogLevel::INFO, "[Info]"},
        {LogLevel::WARN, "[Warn]"},
        {LogLevel::ERROR, "[Error]"},
        {LogLevel::FATAL, "[Fatal]"},
    };
    auto found = tags->find(level);
    return found == tags->end() ? tags->at(LogLevel::INFO) : found->second;
}

}  // namespace Dap

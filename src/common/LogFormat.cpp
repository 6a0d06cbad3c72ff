#include "common/LogFormat.h"

#include <map>

namespace Dap {

LogFormat& LogFormat::GetInstance()
{
    static LogFormat instance;
    return instance;
}

std::string LogFormat::GetLocation(const std::string& file, const std::string& function, int line) const
{
    return " (" + file + ", " + function + ", line: " + std::to_string(line) + ") |";
}

const std::string& LogFormat::GetLevelTag(LogLevel level) const
{
    static const std::map<LogLevel, std::string> tags = {
        {LogLevel::DEBUG, "[Debug]"},
        {LogLevel::INFO, "[Info]"},
        {LogLevel::WARN, "[Warn]"},
        {LogLevel::ERROR, "[Error]"},
        {LogLevel::FATAL, "[Fatal]"},
    };
    auto found = tags.find(level);
    return found == tags.end() ? tags.at(LogLevel::INFO) : found->second;
}

}  // namespace Dap

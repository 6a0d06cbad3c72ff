#pragma once

#include <string>

#include "common/LogLevel.h"

namespace Dap {

// Makes the location text and the level tag of a log line.
class LogFormat {
public:
    static LogFormat& GetInstance();

    // " (" + file + ", " + function + ", line: " + line + ") |"
    std::string GetLocation(const std::string& file, const std::string& function, int line) const;
    // "[Info]" for a level outside the table.
    const std::string& GetLevelTag(LogLevel level) const;
};

}  // namespace Dap

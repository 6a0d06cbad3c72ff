#pragma once

#include <cstdint>

namespace Dap {

// Severity of a log call; lines below the threshold set by "--loglevel=" are dropped.
enum class LogLevel : int32_t {
    DEBUG = 0,
    INFO = 1,
    WARN = 2,
    ERROR = 3,
    FATAL = 4,
};

}  // namespace Dap

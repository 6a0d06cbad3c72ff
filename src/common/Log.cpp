/*
 * Holds the log mutex, allocated once and never freed so detached threads can still lock it during
 * exit, and trims source paths to file names.
 */
#include "common/Log.h"

namespace Dap {

std::mutex& LogMutex()
{
    static std::mutex* mutex = new std::mutex;  // outlives every detached thread
    return *mutex;
}

std::string GetSourceFileName(const std::string& path)
{
    size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace Dap

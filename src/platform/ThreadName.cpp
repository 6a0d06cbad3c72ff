/*
 * Reads a thread's name from its /proc comm entry; a missing or unreadable entry gives nothing.
 */
#include "platform/ThreadName.h"

#include <fstream>

namespace Dap {

std::optional<std::string> SystemThreadName(pid_t process, pid_t thread)
{
    std::ifstream comm("/proc/" + std::to_string(process) + "/task/" + std::to_string(thread) + "/comm");
    std::string name;
    if (!std::getline(comm, name)) {
        return std::nullopt;
    }
    return name;
}

}  // namespace Dap

#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace Dap {

// The name the system gives a thread of a process on this machine (its "comm", at most
// 15 bytes), which is the name LLDB's server reports for it at a stop; nothing when the
// thread has ended or cannot be read.
std::optional<std::string> SystemThreadName(pid_t process, pid_t thread);

}  // namespace Dap

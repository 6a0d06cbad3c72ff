#pragma once

#include <sys/types.h>

#include <chrono>

namespace Dap::Test {

// Whether the process has ended (or is only left as a zombie) within the timeout.
bool WaitProcessEnd(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace Dap::Test

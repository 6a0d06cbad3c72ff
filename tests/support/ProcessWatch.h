#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace Dap::Test {

// Whether the process has ended (or is only left as a zombie) within the timeout, which
// by default guards against a process that never ends: ends take milliseconds, and tens
// of seconds in the sanitizer build on a busy machine.
bool WaitProcessEnd(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A running process of the program that descends from the ancestor, or -1.
pid_t DescendantRunning(pid_t ancestor, const std::string& program);

}  // namespace Dap::Test

#pragma once

#include <string>

namespace Dap::Test {

// What this machine lacks for hardware watchpoints to stop a debuggee; empty when a
// child process that writes memory watched through its debug registers is stopped.
// Some virtual machines take the registers' values but never trap. Probed once.
const std::string& MissingHardwareWatchpoints();

}  // namespace Dap::Test

#pragma once

namespace Dap {

// Whether a tracer (a debugger) is attached to this process, read from the
// TracerPid line of /proc/self/status. Async-signal-safe: no allocation, only
// open, read and close.
bool IsDebuggerPresent();

}  // namespace Dap

#pragma once

namespace Dap {

// Points descriptor 2 at /dev/null when it leads where descriptor 1 does: in console
// mode that is the client's stream (a client that merged standard error into it, or one
// terminal for both), which must carry nothing but frames from its first byte, while
// LLDB, its embedded Python and its server write to standard error from the moment the
// debugger is made. False when descriptor 2 is left as it was.
bool SilenceStandardErrorSharedWithOutput();

}  // namespace Dap

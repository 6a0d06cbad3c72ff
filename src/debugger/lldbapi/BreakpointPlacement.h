#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>

#include "protocol/BreakpointRecords.h"

// Where LLDB placed a breakpoint, as the client is told of it: a breakpoint is
// verified only while it is placed, and a line breakpoint is shown at the line
// where it stops, which may lie after the requested one (a blank line, a comment).
namespace Dap::BreakpointPlacement {

// Whether the breakpoint is placed: while a program runs, LLDB has set one of its
// locations in the program's memory; before that, LLDB found one in the program's
// modules, where it will be set when the program starts.
bool IsPlaced(lldb::SBBreakpoint breakpoint);

// Sets verified and, when the breakpoint is not placed, the message saying why; an
// entry that has a line gets the line of the placed location, counted as the client
// counts (lineShift 1 for a client counting from 0).
void Describe(lldb::SBBreakpoint breakpoint, int64_t lineShift, Protocol::Breakpoint& entry);

}  // namespace Dap::BreakpointPlacement

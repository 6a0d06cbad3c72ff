/*
 * Decides whether LLDB has placed a breakpoint and fills the client's breakpoint entry from that.
 * PlacedLocation picks the first location that counts, and IsPlaced and Describe both rest on it,
 * so a breakpoint IsPlaced accepts is always described as verified, and the reverse.
 */
#include "debugger/lldbapi/BreakpointPlacement.h"

#include "debugger/lldbapi/ProcessStates.h"

namespace Dap::BreakpointPlacement {
namespace {

const char* const NOT_PLACED =
    "No code found for this breakpoint in the program's modules: it is placed when a module with such code is loaded.";

// The first location that places the breakpoint; an invalid location when none does.
lldb::SBBreakpointLocation PlacedLocation(lldb::SBBreakpoint breakpoint)
{
    // While the process is debugged, only a location resolved in its memory counts; before that,
    // any valid location found in the modules is enough.
    const bool running = IsDebugged(breakpoint.GetTarget().GetProcess());
    for (uint32_t index = 0; index < breakpoint.GetNumLocations(); ++index) {
        lldb::SBBreakpointLocation location = breakpoint.GetLocationAtIndex(index);
        if (location.IsValid() && (!running || location.IsResolved())) {
            return location;
        }
    }
    return {};
}

}  // namespace

bool IsPlaced(lldb::SBBreakpoint breakpoint)
{
    return breakpoint.IsValid() && PlacedLocation(breakpoint).IsValid();
}

void Describe(lldb::SBBreakpoint breakpoint, int64_t lineShift, Protocol::Breakpoint& entry)
{
    lldb::SBBreakpointLocation location = breakpoint.IsValid() ? PlacedLocation(breakpoint) : lldb::SBBreakpointLocation();
    entry.verified = location.IsValid();
    if (!entry.verified) {
        entry.message = NOT_PLACED;
        return;
    }
    entry.message.reset();
    const uint32_t line = location.GetAddress().GetLineEntry().GetLine();
    if (entry.line && line != 0) {
        entry.line = static_cast<int64_t>(line) - lineShift;
    }
}

}  // namespace Dap::BreakpointPlacement

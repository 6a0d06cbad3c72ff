#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <optional>
#include <vector>

// Breakpoints that stop only once ("hitOnce"). LLDB's own one-shot breakpoints
// delete themselves as they are hit, before their stop reaches the listener, which
// then cannot tell the client which breakpoint stopped nor of what kind it is. So
// they are ordinary LLDB breakpoints that carry a name of the adapter's, and the
// listener deletes them once it has described their stop; LLDB's removal event
// then tells the client that they are gone. LLDB tells which of the breakpoints at
// the stopped address stopped through a callback of the marked ones.
namespace Dap::HitOnceBreakpoints {

// Marks the breakpoint when the request asks for a single stop.
void Apply(lldb::SBBreakpoint& breakpoint, const std::optional<bool>& hitOnce);

// Whether the breakpoint was made to stop only once.
bool StopsOnce(lldb::SBBreakpoint breakpoint);

// Deletes the marked breakpoints among those a reported stop names that LLDB stopped for.
void RemoveHit(lldb::SBTarget target, const std::vector<int64_t>& hitBreakpointIds);

}  // namespace Dap::HitOnceBreakpoints

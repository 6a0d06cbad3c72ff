#include "debugger/lldbapi/HitOnceBreakpoints.h"

#include <cstdint>
#include <mutex>
#include <set>

#include "common/Log.h"

namespace Dap::HitOnceBreakpoints {
namespace {

// A name LLDB accepts for breakpoints: a letter first, no ".", "-" or blank.
constexpr const char* MARK = "ferrand_hit_once";

// Marked breakpoints that LLDB stopped for and that are not deleted yet. A stop names
// every breakpoint at its address, also one whose condition was false there, which
// must stay; only LLDB knows which of them stopped, and tells it through their callback.
std::mutex g_stoppedMutex;
std::set<lldb::break_id_t> g_stopped;

// LLDB calls it, on the thread that takes the stop's event, once the breakpoint's
// condition and hit condition have said that it stops.
bool OnStop(void* baton, lldb::SBProcess&, lldb::SBThread&, lldb::SBBreakpointLocation&)
{
    std::lock_guard<std::mutex> lock(g_stoppedMutex);
    g_stopped.insert(static_cast<lldb::break_id_t>(reinterpret_cast<intptr_t>(baton)));
    return true;
}

// Whether LLDB stopped for the breakpoint; it is forgotten.
bool TakeStopped(lldb::break_id_t id)
{
    std::lock_guard<std::mutex> lock(g_stoppedMutex);
    return g_stopped.erase(id) > 0;
}

}  // namespace

void Apply(lldb::SBBreakpoint& breakpoint, const std::optional<bool>& hitOnce)
{
    if (!hitOnce.value_or(false)) {
        return;
    }
    breakpoint.AddName(MARK);
    // An id of a breakpoint of an earlier target that stopped without being reported.
    TakeStopped(breakpoint.GetID());
    breakpoint.SetCallback(OnStop, reinterpret_cast<void*>(static_cast<intptr_t>(breakpoint.GetID())));
}

bool StopsOnce(lldb::SBBreakpoint breakpoint)
{
    return breakpoint.MatchesName(MARK);
}

void RemoveHit(lldb::SBTarget target, const std::vector<int64_t>& hitBreakpointIds)
{
    for (int64_t id : hitBreakpointIds) {
        lldb::SBBreakpoint breakpoint = target.FindBreakpointByID(static_cast<lldb::break_id_t>(id));
        if (breakpoint.IsValid() && StopsOnce(breakpoint) && TakeStopped(breakpoint.GetID())) {
            LOGI("The breakpoint that stops once is deleted: ", id);
            target.BreakpointDelete(breakpoint.GetID());
        }
    }
}

}  // namespace Dap::HitOnceBreakpoints

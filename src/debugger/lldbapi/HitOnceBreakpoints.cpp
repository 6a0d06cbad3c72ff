#include "debugger/lldbapi/HitOnceBreakpoints.h"

#include "common/Log.h"

namespace Dap::HitOnceBreakpoints {
namespace {

// A name LLDB accepts for breakpoints: a letter first, no ".", "-" or blank.
constexpr const char* MARK = "ferrand_hit_once";

}  // namespace

void Apply(lldb::SBBreakpoint& breakpoint, const std::optional<bool>& hitOnce)
{
    if (hitOnce.value_or(false)) {
        breakpoint.AddName(MARK);
    }
}

bool StopsOnce(lldb::SBBreakpoint breakpoint)
{
    return breakpoint.MatchesName(MARK);
}

void RemoveHit(lldb::SBTarget target, const std::vector<int64_t>& hitBreakpointIds)
{
    for (int64_t id : hitBreakpointIds) {
        lldb::SBBreakpoint breakpoint = target.FindBreakpointByID(static_cast<lldb::break_id_t>(id));
        if (breakpoint.IsValid() && StopsOnce(breakpoint)) {
            LOGI("The breakpoint that stops once is deleted: ", id);
            target.BreakpointDelete(breakpoint.GetID());
        }
    }
}

}  // namespace Dap::HitOnceBreakpoints

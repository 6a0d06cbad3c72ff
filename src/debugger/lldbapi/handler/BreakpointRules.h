#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/CommonUtils.h"
#include "protocol/BreakpointRecords.h"

// What the breakpoint handlers share: every created breakpoint or watchpoint gets
// the same condition rules, and deleted ids go in one order.
namespace Dap::BreakpointRules {

// The exception filters the adapter knows: where a C++ exception is caught, where it is thrown.
inline const std::string EXCEPTION_FILTERS[] = {"catch", "throw"};

// A hit condition "n" with n >= 1 makes the object stop first on the n-th hit, so
// LLDB ignores n - 1 hits; any other text (not a whole number, 0, negative) asks
// for nothing.
inline std::optional<uint32_t> HitsToIgnore(const std::optional<std::string>& hitCondition)
{
    int hits = 0;
    if (hitCondition && CommonUtils::StrToInt(*hitCondition, hits) && hits >= 1) {
        return static_cast<uint32_t>(hits - 1);
    }
    return std::nullopt;
}

// The hit condition as above; a condition text that is not empty is handed to LLDB
// as it stands.
template <typename LldbObject>
void ApplyConditions(LldbObject& object, const std::optional<std::string>& hitCondition,
    const std::optional<std::string>& condition)
{
    if (const std::optional<uint32_t> ignored = HitsToIgnore(hitCondition)) {
        object.SetIgnoreCount(*ignored);
    }
    if (condition && !condition->empty()) {
        object.SetCondition(condition->c_str());
    }
}

// Deletes the breakpoints of the ids, in ascending order, whatever LLDB answers.
inline void DeleteBreakpoints(lldb::SBTarget target, const std::set<int>& ids)
{
    for (int id : ids) {
        target.BreakpointDelete(static_cast<lldb::break_id_t>(id));
    }
}

// The response of a breakpoint request: one entry per requested entry, in request order.
template <typename Response>
std::unique_ptr<Response> MakeBreakpointsResponse(std::vector<Protocol::Breakpoint> breakpoints)
{
    auto response = std::make_unique<Response>();
    response->breakpoints = std::move(breakpoints);
    return response;
}

}  // namespace Dap::BreakpointRules

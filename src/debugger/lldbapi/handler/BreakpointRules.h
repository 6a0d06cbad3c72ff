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

// What the breakpoint handlers share: each request replaces the breakpoints of its
// kind, so it deletes the ids recorded for that kind before it creates new ones,
// and every created breakpoint or watchpoint gets the same condition rules.
namespace Dap::BreakpointRules {

// The exception filters the adapter knows: where a C++ exception is caught, where it is thrown.
inline const std::string EXCEPTION_FILTERS[] = {"catch", "throw"};

// A hit condition "n" with n >= 1 makes the object stop first on the n-th hit;
// any other text (not a whole number, 0, negative) is ignored. A condition text
// that is not empty is handed to LLDB as it stands.
template <typename LldbObject>
void ApplyConditions(LldbObject& object, const std::optional<std::string>& hitCondition,
    const std::optional<std::string>& condition)
{
    int hits = 0;
    if (hitCondition && CommonUtils::StrToInt(*hitCondition, hits) && hits >= 1) {
        object.SetIgnoreCount(static_cast<uint32_t>(hits - 1));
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

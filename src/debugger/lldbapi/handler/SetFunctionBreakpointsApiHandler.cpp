/*
 * Makes the function breakpoints of the session those of a setFunctionBreakpoints request. Each
 * entry becomes an AskedBreakpoint keyed by its name, module and hit-once. BreakpointEdit::Run
 * works through the Steps callbacks on debugger->functionBreakpoints, a map from the name as sent
 * to the ids made for it. The ids of all names together form the recorded set, because the request
 * covers the whole session and not one file. The edit runs under breakpointRequestMutex.
 */
#include "debugger/lldbapi/handler/SetFunctionBreakpointsApiHandler.h"

#include <map>
#include <set>

#include "debugger/lldbapi/BreakpointPlacement.h"
#include "debugger/lldbapi/HitOnceBreakpoints.h"
#include "debugger/lldbapi/handler/BreakpointEdit.h"
#include "debugger/lldbapi/handler/BreakpointRules.h"
#include "protocol/BreakpointRequests.h"
#include "protocol/BreakpointResponses.h"

namespace Dap {
namespace {

// The name and the module as sent; a breakpoint that stops once is another breakpoint.
std::string PlaceOf(const Protocol::FunctionBreakpoint& entry)
{
    // Name "foo" in module "lib.so" with hitOnce gives "foo\nlib.so\nonce"; without a module it is
    // "foo\n", so the newline keeps name and module apart.
    return entry.name + "\n" + entry.moduleName.value_or("") + (entry.hitOnce.value_or(false) ? "\nonce" : "");
}

}  // namespace

LLDBApiDebugger::ResponsePtr SetFunctionBreakpointsApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* setFunctionBreakpoints = TakeRequest<Protocol::SetFunctionBreakpointsRequest>(std::move(taken));
    if (setFunctionBreakpoints == nullptr) {
        return Fail<Protocol::SetFunctionBreakpointsResponse>(
            "ERROR: SetFunctionBreakpointsApiHandler Pointer conversion failed.");
    }
    {
        std::lock_guard<std::mutex> changing(debugger->breakpointRequestMutex);
        EditFunctionBreakpoints(setFunctionBreakpoints->arguments.breakpoints);
    }
    return GenerateSetFunctionBreakpointsResponse();
}

// LLDB gets the name with "/" for "\\"; the answer and the record keep the name as sent.
// A name whose breakpoints are all gone leaves the record.
void SetFunctionBreakpointsApiHandler::EditFunctionBreakpoints(const std::vector<Protocol::FunctionBreakpoint>& requested)
{
    std::vector<AskedBreakpoint> asked;
    for (const Protocol::FunctionBreakpoint& entry : requested) {
        asked.push_back({PlaceOf(entry), entry.condition, entry.hitCondition, std::nullopt});
    }
    auto& recorded = debugger->functionBreakpoints;
    BreakpointEdit::Steps steps;
    steps.recorded = [&recorded] {
        std::set<int> ids;
        // The recorded ids are gathered over every name into one set.
        for (const auto& [name, nameIds] : recorded) {
            ids.insert(nameIds.begin(), nameIds.end());
        }
        return ids;
    };
    steps.forget = [&recorded](const std::set<int>& ids) {
        for (auto entry = recorded.begin(); entry != recorded.end();) {
            for (int id : ids) {
                entry->second.erase(id);
            }
            // erase returns the next iterator, so the loop stays valid while it removes names
            // whose sets became empty.
            entry = entry->second.empty() ? recorded.erase(entry) : std::next(entry);
        }
    };
    steps.make = [this, &requested](size_t index) {
        const Protocol::FunctionBreakpoint& entry = requested[index];
        const std::string lldbName = CommonUtils::ReplaceAll(entry.name, "\\", "/");
        // With no moduleName, null is passed and LLDB searches all modules for the name.
        lldb::SBBreakpoint breakpoint = debugger->sbTarget.BreakpointCreateByName(lldbName.c_str(),
            entry.moduleName ? entry.moduleName->c_str() : nullptr);
        HitOnceBreakpoints::Apply(breakpoint, entry.hitOnce);
        BreakpointRules::ApplyConditions(breakpoint, entry.hitCondition, entry.condition);
        return breakpoint;
    };
    steps.answer = [&requested](size_t index, lldb::SBBreakpoint breakpoint) {
        Protocol::Breakpoint result;
        result.id = breakpoint.GetID();
        // The answer's source carries only the name, no path.
        result.source.emplace().name = requested[index].name;
        // Shift 0: a function breakpoint has no requested line to convert.
        BreakpointPlacement::Describe(breakpoint, 0, result);
        return result;
    };
    // Two entries with one name, e.g. "foo" in two modules, share one map key whose set holds both
    // ids.
    steps.record = [&recorded, &requested](size_t index, int id) { recorded[requested[index].name].insert(id); };
    // The shown place is the asked key, not derived from where LLDB put the breakpoint.
    steps.shownPlace = [&asked](size_t index, const Protocol::Breakpoint&) { return asked[index].place; };
    breakpoints = BreakpointEdit::Run(*debugger, asked, steps);
}

LLDBApiDebugger::ResponsePtr SetFunctionBreakpointsApiHandler::GenerateSetFunctionBreakpointsResponse()
{
    return Succeed(
        BreakpointRules::MakeBreakpointsResponse<Protocol::SetFunctionBreakpointsResponse>(std::move(breakpoints)));
}

}  // namespace Dap

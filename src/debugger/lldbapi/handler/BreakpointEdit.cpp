/*
 * Carries out one breakpoint request's edit in three passes. Under breakpointMapMutex it takes the
 * kind's recorded ids and copies their client records. Without the lock it matches entries to
 * breakpoints LLDB still has, then deletes the unmatched ones after their records are dropped.
 * Last, for each entry it keeps or makes the breakpoint, answers it and records it under the lock
 * again. The Steps callbacks supply everything that differs between kinds.
 */
#include "debugger/lldbapi/handler/BreakpointEdit.h"

#include <map>
#include <mutex>

#include "debugger/lldbapi/handler/BreakpointRules.h"

namespace Dap::BreakpointEdit {
namespace {

using Records = std::map<int, ClientBreakpoint>;

// The client records of the recorded ids; breakpoints made outside the requests have none.
Records RecordsOf(LLDBApiDebugger& debugger, const std::set<int>& ids)
{
    Records records;
    for (int id : ids) {
        auto found = debugger.clientBreakpoints.find(id);
        if (found != debugger.clientBreakpoints.end()) {
            // A copy, so Match and Change can read it after the lock is released.
            records.emplace(id, found->second);
        }
    }
    return records;
}

// For each entry, the id of the breakpoint it keeps, 0 for none: the first recorded one
// at the entry's place (asked or shown) that LLDB still has and no earlier entry keeps.
std::vector<int> Match(lldb::SBTarget target, const Records& records, const std::vector<AskedBreakpoint>& asked)
{
    std::vector<int> kept(asked.size(), 0);
    std::set<int> taken;
    for (size_t index = 0; index < asked.size(); ++index) {
        for (const auto& [id, record] : records) {
            const std::string& place = asked[index].place;
            // Records iterate by ascending id: two entries at a.cpp:10 with records 3 and 7 there
            // keep 3 and 7 in turn, and a third entry at that place, with no other record there,
            // gets 0 and a new breakpoint.
            if (taken.count(id) == 0 && (record.asked.place == place || record.shownPlace == place) &&
                target.FindBreakpointByID(static_cast<lldb::break_id_t>(id)).IsValid()) {
                kept[index] = id;
                taken.insert(id);
                break;
            }
        }
    }
    return kept;
}

// A changed hit condition counts the hits the breakpoint already had.
void Change(lldb::SBBreakpoint breakpoint, const AskedBreakpoint& before, const AskedBreakpoint& now)
{
    if (before.hitCondition != now.hitCondition) {
        const uint32_t ignored = BreakpointRules::HitsToIgnore(now.hitCondition).value_or(0);
        const uint32_t hits = breakpoint.GetHitCount();
        // Example: hit condition "5" ignores 4 hits; with 2 hits already counted the ignore count
        // becomes 2, so it still stops on the 5th hit overall; with 6 hits it becomes 0.
        breakpoint.SetIgnoreCount(ignored > hits ? ignored - hits : 0);
    }
    if (before.condition != now.condition) {
        breakpoint.SetCondition(now.condition.value_or("").c_str());
    }
}

}  // namespace

std::vector<Protocol::Breakpoint> Run(LLDBApiDebugger& debugger, const std::vector<AskedBreakpoint>& asked,
    const Steps& steps)
{
    lldb::SBTarget target = debugger.sbTarget;
    std::set<int> unlisted;
    Records records;
    {
        std::lock_guard<std::mutex> lock(debugger.breakpointMapMutex);
        unlisted = steps.recorded();
        records = RecordsOf(debugger, unlisted);
    }
    const std::vector<int> kept = Match(target, records, asked);
    for (int id : kept) {
        // What is left are the recorded ids that no entry keeps.
        unlisted.erase(id);
    }
    {
        std::lock_guard<std::mutex> lock(debugger.breakpointMapMutex);
        steps.forget(unlisted);
        for (int id : unlisted) {
            debugger.clientBreakpoints.erase(id);
        }
    }
    BreakpointRules::DeleteBreakpoints(target, unlisted);
    std::vector<Protocol::Breakpoint> answers;
    for (size_t index = 0; index < asked.size(); ++index) {
        lldb::SBBreakpoint breakpoint = kept[index] != 0
            ? target.FindBreakpointByID(static_cast<lldb::break_id_t>(kept[index]))
            : steps.make(index);
        if (kept[index] != 0) {
            Change(breakpoint, records[kept[index]].asked, asked[index]);
        }
        answers.push_back(steps.answer(index, breakpoint));
        if (breakpoint.IsValid()) {
            const int id = breakpoint.GetID();
            std::lock_guard<std::mutex> lock(debugger.breakpointMapMutex);
            steps.record(index, id);
            // The shown place is stored too, so a later entry that asks for the place the answer
            // showed still matches this breakpoint.
            debugger.clientBreakpoints[id] = {asked[index], steps.shownPlace(index, answers.back()), answers.back()};
        }
    }
    return answers;
}

}  // namespace Dap::BreakpointEdit

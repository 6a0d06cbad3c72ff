#pragma once

#include <lldb/API/LLDB.h>

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "debugger/lldbapi/ClientBreakpoint.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"

// A request's edit of the client's breakpoints of one kind (of one file, for line
// breakpoints). A client sends the whole list again whenever the user adds or
// removes one breakpoint, while the program may be passing the others: an entry
// that asks for the place of a breakpoint the requests made keeps it, with its id
// and hit count, and its condition, hit condition and log message are changed in
// place; only the recorded breakpoints that no entry keeps are deleted. (LLDB
// deleting a breakpoint while a thread evaluates its condition leaves that thread
// stopped on the breakpoint's trap.)
namespace Dap::BreakpointEdit {

// What differs between the kinds; each step gets the index of the requested entry.
struct Steps {
    // The ids recorded for the request's kind; called under breakpointMapMutex.
    std::function<std::set<int>()> recorded;
    // Takes the ids out of that record; called under breakpointMapMutex, also with no ids.
    std::function<void(const std::set<int>&)> forget;
    // Makes the entry's breakpoint; an invalid one when the entry cannot have one.
    std::function<lldb::SBBreakpoint(size_t)> make;
    // The entry's answer, given its breakpoint.
    std::function<Protocol::Breakpoint(size_t, lldb::SBBreakpoint)> answer;
    // Records the entry's id; called under breakpointMapMutex.
    std::function<void(size_t, int)> record;
    // The place of the entry as its answer shows it.
    std::function<std::string(size_t, const Protocol::Breakpoint&)> shownPlace;
};

// Runs the edit for the asked entries, with breakpointRequestMutex held by the caller;
// returns the answers in request order.
std::vector<Protocol::Breakpoint> Run(LLDBApiDebugger& debugger, const std::vector<AskedBreakpoint>& asked,
    const Steps& steps);

}  // namespace Dap::BreakpointEdit

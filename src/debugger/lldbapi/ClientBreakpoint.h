#pragma once

#include <optional>
#include <string>

#include "protocol/BreakpointRecords.h"

namespace Dap {

// What the client asked of a breakpoint that one of its requests made: the place
// LLDB puts it by, as one text (a line and column, a function and module, an
// address), and what it does there.
struct AskedBreakpoint {
    std::string place;
    std::optional<std::string> condition;
    std::optional<std::string> hitCondition;
    std::optional<std::string> logMessage;
};

// A breakpoint of the client's requests: what was asked, and what the client was
// last told of it, in an answer or a "changed" event. A client may send a line
// breakpoint back at the line it was shown at, so that place is kept as well.
struct ClientBreakpoint {
    AskedBreakpoint asked;
    std::string shownPlace;
    Protocol::Breakpoint told;
};

}  // namespace Dap

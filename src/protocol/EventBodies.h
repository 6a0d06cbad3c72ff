#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/BreakpointRecords.h"
#include "protocol/EnumNames.h"

namespace Dap::Protocol {

struct StoppedEventBody {
    StoppedReason reason = StoppedReason::STEP;
    std::optional<std::string> description;
    std::optional<int64_t> threadId;
    std::optional<bool> preserveFocusHint;
    std::optional<std::string> text;
    std::optional<bool> allThreadsStopped;
    std::optional<std::vector<int64_t>> hitBreakpointIds;

    bool operator==(const StoppedEventBody&) const = default;
};

struct BreakpointEventBody {
    EventReason reason = EventReason::CHANGED;
    Breakpoint breakpoint;
    // For a watchpoint: the data breakpoint it implements.
    std::optional<DataBreakpoint> dataBreakpoint;
    std::optional<uint32_t> hitCount;
    std::optional<uint32_t> ignoreCount;
    std::optional<std::string> description;

    bool operator==(const BreakpointEventBody&) const = default;
};

// Written only when restart holds a bool; holds no comparison because of the open value.
struct TerminatedEventBody {
    std::optional<std::any> restart;
};

}  // namespace Dap::Protocol

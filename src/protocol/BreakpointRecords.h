#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/EnumNames.h"
#include "protocol/SourceRecords.h"

namespace Dap::Protocol {

// The state of one breakpoint as reported to the client.
struct Breakpoint {
    bool verified = false;
    std::optional<int64_t> id;
    std::optional<std::string> message;
    std::optional<Source> source;
    std::optional<int64_t> line;
    std::optional<int64_t> column;
    std::optional<int64_t> endLine;
    std::optional<int64_t> endColumn;
    std::optional<std::string> instructionReference;
    std::optional<int64_t> offset;
    // The condition of the underlying debugger breakpoint; only the breakpoint event reports it.
    std::optional<std::string> condition;

    bool operator==(const Breakpoint&) const = default;
};

struct BreakpointLocation {
    int64_t line = 0;
    std::optional<int64_t> column;
    std::optional<int64_t> endLine;
    std::optional<int64_t> endColumn;

    bool operator==(const BreakpointLocation&) const = default;
};

// A watchpoint as a setDataBreakpoints request asks for it and as the breakpoint event reports it.
struct DataBreakpoint {
    std::string dataId;
    std::optional<DataBreakpointAccessType> accessType;
    std::optional<std::string> condition;
    std::optional<std::string> hitCondition;

    bool operator==(const DataBreakpoint&) const = default;
};

}  // namespace Dap::Protocol

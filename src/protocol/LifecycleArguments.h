/*
 * Argument records of initialize, configurationDone, restart, disconnect, terminate, source and
 * breakpointLocations requests. Each is a plain struct with member-wise defaulted equality.
 * Optional members distinguish an absent value from false or zero.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/EnumNames.h"
#include "protocol/SourceRecords.h"

namespace Dap::Protocol {

struct InitializeRequestArguments {
    // The only required member; every client flag below is optional, and unset compares unequal to
    // false.
    std::string adapterID;
    std::optional<std::string> clientID;
    std::optional<std::string> clientName;
    std::optional<std::string> locale;
    std::optional<bool> linesStartAt1;
    std::optional<bool> columnsStartAt1;
    std::optional<PathFormat> pathFormat;
    std::optional<bool> supportsVariableType;
    std::optional<bool> supportsVariablePaging;
    std::optional<bool> supportsRunInTerminalRequest;
    std::optional<bool> supportsMemoryReferences;
    std::optional<bool> supportsProgressReporting;
    std::optional<bool> supportsInvalidatedEvent;

    bool operator==(const InitializeRequestArguments&) const = default;
};

struct ConfigurationDoneArguments {
    // No members, so any two values compare equal.
    bool operator==(const ConfigurationDoneArguments&) const = default;
};

struct RestartArguments {
    bool operator==(const RestartArguments&) const = default;
};

struct DisconnectArguments {
    std::optional<bool> restart;
    std::optional<bool> terminateDebuggee;

    bool operator==(const DisconnectArguments&) const = default;
};

struct TerminateArguments {
    std::optional<bool> restart;

    bool operator==(const TerminateArguments&) const = default;
};

struct SourceArguments {
    // Required, with default 0, while the source beside it is optional.
    int64_t sourceReference = 0;
    std::optional<Source> source;

    bool operator==(const SourceArguments&) const = default;
};

struct BreakpointLocationsArguments {
    // The source and start line are required; the column and the end of the range are optional.
    Source source;
    int64_t line = 0;
    std::optional<int64_t> column;
    std::optional<int64_t> endLine;
    std::optional<int64_t> endColumn;

    bool operator==(const BreakpointLocationsArguments&) const = default;
};

}  // namespace Dap::Protocol

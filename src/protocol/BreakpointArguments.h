/*
 * Holds the argument records of the breakpoint requests: source, function, data, exception and
 * instruction breakpoints. Each has a defaulted equality, so whole argument sets compare member by
 * member in declaration order, nested records included. SetBreakpointsArguments carries a Source
 * and a list of SourceBreakpoint. SetExceptionBreakpointsArguments carries filter options and
 * exception options whose paths are lists of segments. FunctionBreakpoint may carry a
 * FunctionBreakpointData. Optional members may be absent, while plain members always hold a value.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/BreakpointRecords.h"
#include "protocol/EnumNames.h"
#include "protocol/SourceRecords.h"

namespace Dap::Protocol {

struct SourceBreakpoint {
    // Defaults to -1, which is no line in either 0-based or 1-based numbering.
    int64_t line = -1;
    std::optional<int64_t> column;
    std::optional<std::string> condition;
    std::optional<std::string> hitCondition;
    std::optional<std::string> logMessage;
    std::optional<bool> hitOnce;

    bool operator==(const SourceBreakpoint&) const = default;
};

struct SetBreakpointsArguments {
    Source source;
    std::optional<std::vector<SourceBreakpoint>> breakpoints;
    // The protocol's deprecated form, which gives bare line numbers; breakpoints gives the same
    // lines with their options.
    std::optional<std::vector<int64_t>> lines;
    std::optional<bool> sourceModified;

    bool operator==(const SetBreakpointsArguments&) const = default;
};

struct FunctionBreakpointData {
    std::optional<bool> supportsConditionalBreakpoints;
    std::optional<bool> supportsHitConditionalBreakpoints;
    std::optional<bool> supportsLogPoints;
    std::optional<bool> supportsFunctionBreakpoints;
    std::optional<bool> supportsDataBreakpoints;
    std::optional<int64_t> id;
    std::optional<bool> verified;
    std::optional<int64_t> line;
    std::optional<std::string> sessionId;

    bool operator==(const FunctionBreakpointData&) const = default;
};

struct FunctionBreakpoint {
    std::string name;
    std::optional<std::string> condition;
    std::optional<std::string> hitCondition;
    std::optional<bool> enabled;
    std::optional<std::string> id;  // text, unlike the integer id of its data
    // Kept as raw JSON, so any value the client sends fits here and takes part in equality as a
    // whole.
    std::optional<nlohmann::json> sessionData;
    std::optional<FunctionBreakpointData> data;
    std::optional<bool> isRegex;
    std::optional<bool> hitOnce;
    std::optional<std::string> moduleName;

    bool operator==(const FunctionBreakpoint&) const = default;
};

struct SetFunctionBreakpointsArguments {
    std::vector<FunctionBreakpoint> breakpoints;

    bool operator==(const SetFunctionBreakpointsArguments&) const = default;
};

struct DataBreakpointInfoArguments {
    std::string name;
    std::optional<int64_t> variablesReference;

    bool operator==(const DataBreakpointInfoArguments&) const = default;
};

struct SetDataBreakpointsArguments {
    // Uses the DataBreakpoint record that the breakpoint event also reports, so a request and an
    // event compare directly.
    std::vector<DataBreakpoint> breakpoints;

    bool operator==(const SetDataBreakpointsArguments&) const = default;
};

struct ExceptionFilterOptions {
    std::string filterId;
    std::optional<std::string> condition;

    bool operator==(const ExceptionFilterOptions&) const = default;
};

struct ExceptionPathSegment {
    std::vector<std::string> names;
    std::optional<bool> negate;

    bool operator==(const ExceptionPathSegment&) const = default;
};

struct ExceptionOptions {
    // A default-constructed record is NEVER, so no break mode is implied before one is assigned.
    ExceptionBreakMode breakMode = ExceptionBreakMode::NEVER;
    // Under the protocol, each segment matches an exception by one of its names, or by none of
    // them when negate is true.
    std::optional<std::vector<ExceptionPathSegment>> path;

    bool operator==(const ExceptionOptions&) const = default;
};

struct SetExceptionBreakpointsArguments {
    std::vector<std::string> filters;
    // Entries here carry a condition per filter id, alongside the plain ids in filters.
    std::optional<std::vector<ExceptionFilterOptions>> filterOptions;
    std::optional<std::vector<ExceptionOptions>> exceptionOptions;

    bool operator==(const SetExceptionBreakpointsArguments&) const = default;
};

struct InstructionBreakpoint {
    std::string instructionReference;
    std::optional<int64_t> offset;
    std::optional<std::string> condition;
    std::optional<std::string> hitCondition;

    bool operator==(const InstructionBreakpoint&) const = default;
};

struct SetInstructionBreakpointsArguments {
    std::vector<InstructionBreakpoint> breakpoints;

    bool operator==(const SetInstructionBreakpointsArguments&) const = default;
};

}  // namespace Dap::Protocol

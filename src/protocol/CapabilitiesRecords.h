/*
 * Describes what the adapter reports it supports. Capabilities holds optional feature flags and
 * lists, and ExceptionBreakpointsFilter and ColumnDescriptor describe the entries of two of those
 * lists. Every member of Capabilities is optional, so a default-constructed one states nothing.
 * Under the defaulted equality, a flag left empty differs from one set to false.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/EnumNames.h"

namespace Dap::Protocol {

// Under the protocol, filter is the id a client sends back in setExceptionBreakpoints, and label
// is the text shown for it.
struct ExceptionBreakpointsFilter {
    std::string filter;
    std::string label;
    std::optional<bool> default_;  // written under the key "default"
    std::optional<bool> supportsCondition;

    bool operator==(const ExceptionBreakpointsFilter&) const = default;
};

struct ColumnDescriptor {
    // Under the protocol, the key of a module's attribute whose value the column shows.
    std::string attributeName;
    std::string label;
    std::optional<std::string> format;
    std::optional<ColumnDescriptorType> type;
    std::optional<int64_t> width;

    bool operator==(const ColumnDescriptor&) const = default;
};

// What the adapter offers: the initialize response body and the capabilities event.
struct Capabilities {
    // The filter ids offered here are the ones SetExceptionBreakpointsArguments.filters may name.
    std::optional<std::vector<ExceptionBreakpointsFilter>> exceptionBreakpointFilters;
    // Under the protocol, characters that should make the client ask for completions.
    std::optional<std::vector<std::string>> completionTriggerCharacters;
    std::optional<std::vector<ColumnDescriptor>> additionalModuleColumns;
    // Values come from ChecksumAlgorithm, written through ChecksumAlgorithmNames.
    std::optional<std::vector<ChecksumAlgorithm>> supportedChecksumAlgorithms;
    // The record point types the time-travel record knows.
    std::optional<std::vector<std::string>> supportedTimeTravelRecordPointTypes;
    std::optional<bool> supportsConfigurationDoneRequest;
    std::optional<bool> supportsFunctionBreakpoints;
    std::optional<bool> supportsConditionalBreakpoints;
    std::optional<bool> supportsHitConditionalBreakpoints;
    std::optional<bool> supportsEvaluateForHovers;
    std::optional<bool> supportsStepBack;
    std::optional<bool> supportsSetVariable;
    std::optional<bool> supportsRestartFrame;
    std::optional<bool> supportsGotoTargetsRequest;
    std::optional<bool> supportsStepInTargetsRequest;
    std::optional<bool> supportsCompletionsRequest;
    std::optional<bool> supportsModulesRequest;
    std::optional<bool> supportsRestartRequest;
    std::optional<bool> supportsExceptionOptions;
    std::optional<bool> supportsValueFormattingOptions;
    std::optional<bool> supportsExceptionInfoRequest;
    std::optional<bool> supportTerminateDebuggee;  // the protocol's own spelling, without the "s"
    std::optional<bool> supportsDelayedStackTraceLoading;
    std::optional<bool> supportsLoadedSourcesRequest;
    std::optional<bool> supportsLogPoints;
    std::optional<bool> supportsTerminateThreadsRequest;
    std::optional<bool> supportsSetExpression;
    std::optional<bool> supportsTerminateRequest;
    std::optional<bool> supportsDataBreakpoints;
    std::optional<bool> supportsReadMemoryRequest;
    std::optional<bool> supportsWriteMemoryRequest;
    std::optional<bool> supportsDisassembleRequest;
    std::optional<bool> supportsCancelRequest;
    std::optional<bool> supportsBreakpointLocationsRequest;
    // Under the protocol, a client may send the clipboard evaluate context only when this is true.
    std::optional<bool> supportsClipboardContext;
    std::optional<bool> supportsSteppingGranularity;
    std::optional<bool> supportsInstructionBreakpoints;
    std::optional<bool> supportsExceptionFilterOptions;
    // Whether recording and replay are switched on ("--ttd=").
    std::optional<bool> supportsTimeTravelDebugging;
    std::optional<bool> supportsSetExecutionPoint;

    bool operator==(const Capabilities&) const = default;
};

}  // namespace Dap::Protocol

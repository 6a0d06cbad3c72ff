/*
 * Declares the breakpoint responses. The five setting responses share BreakpointsResponse's list
 * of breakpoints and differ only in the command name that NamedResponse binds. dataBreakpointInfo
 * and breakpointLocations have bodies of their own, each built on NamedResponse with its default
 * base.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/BreakpointRecords.h"
#include "protocol/EnumNames.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/ProtocolMessage.h"

namespace Dap::Protocol {

// The body shared by the five breakpoint-setting responses; never created by itself.
struct BreakpointsResponse : Response {
    // Each entry is a Breakpoint record, the same type the breakpoint event uses.
    std::vector<Breakpoint> breakpoints;

protected:
    using Response::Response;
};

struct SetBreakpointsResponse : NamedResponse<COMMAND_SET_BREAKPOINTS, BreakpointsResponse> {};
struct SetFunctionBreakpointsResponse : NamedResponse<COMMAND_SET_FUNCTION_BREAKPOINTS, BreakpointsResponse> {};
struct SetInstructionBreakpointsResponse
    : NamedResponse<COMMAND_SET_INSTRUCTION_BREAKPOINTS, BreakpointsResponse> {};
struct SetExceptionBreakpointsResponse : NamedResponse<COMMAND_SET_EXCEPTION_BREAKPOINTS, BreakpointsResponse> {};
struct SetDataBreakpointsResponse : NamedResponse<COMMAND_SET_DATA_BREAKPOINTS, BreakpointsResponse> {};

struct DataBreakpointInfoResponse : NamedResponse<COMMAND_DATA_BREAKPOINT_INFO> {
    // Under the protocol, this id is what a later setDataBreakpoints request passes back as
    // DataBreakpoint.dataId.
    std::string dataId;
    std::string description;
    // Empty when no access types are offered, which differs from an empty list under equality.
    std::optional<std::vector<DataBreakpointAccessType>> accessTypes;
    std::optional<bool> canPersist;
};

struct BreakpointLocationsResponse : NamedResponse<COMMAND_BREAKPOINT_LOCATIONS> {
    std::vector<BreakpointLocation> breakpoints;
};

}  // namespace Dap::Protocol

/*
 * Binds each breakpoint request's command name to its argument record through NamedRequest, with
 * one struct per command. Only breakpointLocations holds its arguments as optional. The others
 * always carry an argument record, so a request lacking one cannot be represented by them.
 */
#pragma once

#include <optional>

#include "protocol/BreakpointArguments.h"
#include "protocol/LifecycleArguments.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/ProtocolMessage.h"

namespace Dap::Protocol {

struct BreakpointLocationsRequest : NamedRequest<COMMAND_BREAKPOINT_LOCATIONS> {
    // Optional, so a breakpointLocations request without arguments is still a request of this
    // type.
    std::optional<BreakpointLocationsArguments> arguments;
};

struct SetBreakpointsRequest : NamedRequest<COMMAND_SET_BREAKPOINTS> {
    SetBreakpointsArguments arguments;
};

struct SetFunctionBreakpointsRequest : NamedRequest<COMMAND_SET_FUNCTION_BREAKPOINTS> {
    SetFunctionBreakpointsArguments arguments;
};

struct SetInstructionBreakpointsRequest : NamedRequest<COMMAND_SET_INSTRUCTION_BREAKPOINTS> {
    SetInstructionBreakpointsArguments arguments;
};

struct DataBreakpointInfoRequest : NamedRequest<COMMAND_DATA_BREAKPOINT_INFO> {
    DataBreakpointInfoArguments arguments;
};

struct SetExceptionBreakpointsRequest : NamedRequest<COMMAND_SET_EXCEPTION_BREAKPOINTS> {
    SetExceptionBreakpointsArguments arguments;
};

struct SetDataBreakpointsRequest : NamedRequest<COMMAND_SET_DATA_BREAKPOINTS> {
    SetDataBreakpointsArguments arguments;
};

}  // namespace Dap::Protocol

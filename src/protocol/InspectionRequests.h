#pragma once

#include "protocol/InspectionArguments.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/ProtocolMessage.h"

namespace Dap::Protocol {

struct StackTraceRequest : NamedRequest<COMMAND_STACK_TRACE> {
    StackTraceArguments arguments;
};

struct ScopesRequest : NamedRequest<COMMAND_SCOPES> {
    ScopesArguments arguments;
};

// Also the base of this adapter's two variants of the command, which carry
// the same arguments and differ only in their command.
struct VariablesRequest : Request {
    VariablesRequest() : Request(COMMAND_VARIABLES) {}

    VariablesArguments arguments;

protected:
    explicit VariablesRequest(const std::string& command) : Request(command) {}
};

struct VariablesExpandRequest : NamedRequest<COMMAND_VARIABLES_EXPAND, VariablesRequest> {};

struct PreVariablesRequest : NamedRequest<COMMAND_PRE_VARIABLES, VariablesRequest> {};

struct SetVariableRequest : NamedRequest<COMMAND_SET_VARIABLE> {
    SetVariableArguments arguments;
};

// The only request without arguments.
struct ThreadsRequest : NamedRequest<COMMAND_THREADS> {};

struct EvaluateRequest : NamedRequest<COMMAND_EVALUATE> {
    EvaluateArguments arguments;
};

struct ReadMemoryRequest : NamedRequest<COMMAND_READ_MEMORY> {
    ReadMemoryArguments arguments;
};

struct WriteMemoryRequest : NamedRequest<COMMAND_WRITE_MEMORY> {
    WriteMemoryArguments arguments;
};

struct DisassembleRequest : NamedRequest<COMMAND_DISASSEMBLE> {
    DisassembleArguments arguments;
};

struct DebugInConsoleRequest : NamedRequest<COMMAND_DEBUG_IN_CONSOLE> {
    DebugInConsoleArguments arguments;
};

}  // namespace Dap::Protocol

/*
 * Response types of the inspection commands, each a NamedResponse bound to its command constant.
 * Unlike the records they carry, they declare no equality. Lists are plain vectors, so an empty
 * answer still holds a list. Optional members stay unset when there is nothing to report.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/InspectionRecords.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/ProtocolMessage.h"

namespace Dap::Protocol {

struct StackTraceResponse : NamedResponse<COMMAND_STACK_TRACE> {
    std::vector<StackFrame> stackFrames;
    // Optional, so the frame list can be sent without a total.
    std::optional<int64_t> totalFrames;
};

struct ScopesResponse : NamedResponse<COMMAND_SCOPES> {
    std::vector<Scope> scopes;
};

// Also answers the variablesExpand and preVariables commands.
struct VariablesResponse : NamedResponse<COMMAND_VARIABLES> {
    std::vector<Variable> variables;
    // Held as int32_t, so the count must fit 32 bits, unlike the 64-bit counts elsewhere.
    std::optional<int32_t> variablesCount;
};

struct SetVariableResponse : NamedResponse<COMMAND_SET_VARIABLE> {
    std::string value;
    std::optional<std::string> type;
    // Optional here, unlike the required reference of Variable.
    std::optional<int64_t> variablesReference;
    std::optional<int64_t> namedVariables;
    std::optional<int64_t> indexedVariables;
};

struct SourceResponse : NamedResponse<COMMAND_SOURCE> {
    std::string content;
    std::optional<std::string> mimeType;
};

struct ThreadsResponse : NamedResponse<COMMAND_THREADS> {
    std::vector<Thread> threads;
};

struct EvaluateResponse : NamedResponse<COMMAND_EVALUATE> {
    std::string result;
    std::optional<std::string> type;
    std::optional<VariablePresentationHint> presentationHint;
    // A required 32-bit number with default 0, where the records use int64_t.
    int32_t variablesReference = 0;
    std::optional<int64_t> namedVariables;
    std::optional<int64_t> indexedVariables;
    std::optional<std::string> memoryReference;
    std::optional<std::string> memoryAddress;
};

struct ReadMemoryResponse : NamedResponse<COMMAND_READ_MEMORY> {
    std::string address;
    // Both optional: an answer can give only the address, with no bytes read.
    std::optional<int64_t> unreadableBytes;
    std::optional<std::string> data;
};

struct WriteMemoryResponse : NamedResponse<COMMAND_WRITE_MEMORY> {
    std::optional<int64_t> offset;
    std::optional<int64_t> bytesWritten;
};

struct DisassembleResponse : NamedResponse<COMMAND_DISASSEMBLE> {
    std::vector<DisassembledInstruction> instructions;
};

struct DebugInConsoleResponse : NamedResponse<COMMAND_DEBUG_IN_CONSOLE> {
    std::string output;
};

}  // namespace Dap::Protocol

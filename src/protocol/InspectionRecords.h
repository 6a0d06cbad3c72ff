/*
 * Records the adapter returns in stack, scope, thread, variable, disassembly and module answers.
 * Each is a plain struct with member-wise defaulted equality, and several embed an optional
 * Source. Required members hold defaults until set. Optional members are written only when they
 * hold a value.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/EnumNames.h"
#include "protocol/SourceRecords.h"

namespace Dap::Protocol {

// Only id, name, line and column are required; the end of the range, the source and the module are
// optional.
struct StackFrame {
    int64_t id = 0;
    std::string name;
    int64_t line = 0;
    int64_t column = 0;
    std::optional<Source> source;
    std::optional<int64_t> endLine;
    std::optional<int64_t> endColumn;
    std::optional<std::string> instructionPointerReference;
    std::optional<int64_t> moduleId;
    std::optional<StackFramePresentationHint> presentationHint;

    bool operator==(const StackFrame&) const = default;
};

struct Scope {
    std::string name;
    // Zero by default, like the variablesReference of Variable.
    int64_t variablesReference = 0;
    bool expensive = false;
    std::optional<std::string> presentationHint;  // free text, not an enumeration

    bool operator==(const Scope&) const = default;
};

struct Thread {
    int64_t id = 0;
    std::string name;

    bool operator==(const Thread&) const = default;
};

struct VariablePresentationHint {
    std::optional<VariableKind> kind;
    // An unset list differs from an empty one: the first compares unequal to the second.
    std::optional<std::vector<VariableAttribute>> attributes;
    std::optional<VariableVisibility> visibility;

    bool operator==(const VariablePresentationHint&) const = default;
};

struct Variable {
    std::string name;
    std::string value;
    // A plain number with default 0, while the child counts below are optional.
    int64_t variablesReference = 0;
    std::optional<std::string> type;
    std::optional<VariablePresentationHint> presentationHint;
    std::optional<std::string> evaluateName;
    std::optional<int64_t> namedVariables;
    std::optional<int64_t> indexedVariables;
    std::optional<std::string> memoryReference;
    // Where the debugger says the variable is declared.
    std::optional<int64_t> declaredLine;
    std::optional<Source> declaredSource;
    std::optional<bool> isVarCreated;
    // The value's load address as hexadecimal text.
    std::optional<std::string> memoryAddress;

    bool operator==(const Variable&) const = default;
};

// The address and instruction text are required; the source position is optional throughout.
struct DisassembledInstruction {
    std::string address;
    std::optional<std::string> instructionBytes;
    std::string instruction;
    std::optional<std::string> symbol;
    std::optional<Source> location;
    std::optional<int64_t> line;
    std::optional<int64_t> column;
    std::optional<int64_t> endLine;
    std::optional<int64_t> endColumn;

    bool operator==(const DisassembledInstruction&) const = default;
};

// Only id and name are required; every other member, dates and ranges included, is optional text
// or flag.
struct Module {
    int64_t id = 0;
    std::string name;
    std::optional<std::string> path;
    std::optional<bool> isOptimized;
    std::optional<bool> isUserCode;
    std::optional<std::string> version;
    std::optional<std::string> symbolStatus;
    std::optional<std::string> symbolFilePath;
    std::optional<std::string> dateTimeStamp;
    std::optional<std::string> addressRange;

    bool operator==(const Module&) const = default;
};

}  // namespace Dap::Protocol

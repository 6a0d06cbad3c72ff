/*
 * Argument records read from the client's stack, scope, variable, evaluation, memory, disassembly
 * and console requests. Each is a plain struct with member-wise defaulted equality. An absent
 * optional member stays std::nullopt, so it compares unequal to one set to false or zero.
 * ValueFormat is the one polymorphic type here, and StackFrameFormat adds the stack-frame flags to
 * it.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/EnumNames.h"

namespace Dap::Protocol {

// How a value is to be formatted. Polymorphic so that a StackFrameFormat can
// travel where a ValueFormat is expected.
struct ValueFormat {
    ValueFormat() = default;
    // Declaring the virtual destructor stops the implicit move operations, so copy and move are
    // defaulted explicitly to keep the struct movable.
    ValueFormat(const ValueFormat&) = default;
    ValueFormat(ValueFormat&&) = default;
    ValueFormat& operator=(const ValueFormat&) = default;
    ValueFormat& operator=(ValueFormat&&) = default;
    virtual ~ValueFormat() = default;

    // Unset and false are distinct: two unset formats compare equal, but an unset one and one with
    // false do not.
    std::optional<bool> hex;

    // Takes a ValueFormat, so a StackFrameFormat compared through a ValueFormat reference is
    // matched on hex alone.
    bool operator==(const ValueFormat&) const = default;
};

struct StackFrameFormat : ValueFormat {
    std::optional<bool> parameters;
    std::optional<bool> parameterTypes;
    std::optional<bool> parameterNames;
    std::optional<bool> parameterValues;
    std::optional<bool> line;
    std::optional<bool> module;
    std::optional<bool> includeAll;

    // Compares the ValueFormat part first, then the seven flags in declaration order.
    bool operator==(const StackFrameFormat&) const = default;
};

struct StackTraceArguments {
    // Defaults to -1, unlike the other ids in these records, which default to 0.
    int64_t threadId = -1;
    std::optional<int64_t> startFrame;
    std::optional<int64_t> levels;
    // Carries the stack-frame flags; the variable, set-variable and evaluate arguments hold only a
    // ValueFormat.
    std::optional<StackFrameFormat> format;

    bool operator==(const StackTraceArguments&) const = default;
};

struct ScopesArguments {
    int64_t frameId = 0;

    bool operator==(const ScopesArguments&) const = default;
};

struct VariablesArguments {
    int64_t variablesReference = 0;
    std::optional<VariablesFilter> filter;
    std::optional<int64_t> start;
    std::optional<int64_t> count;
    std::optional<ValueFormat> format;

    bool operator==(const VariablesArguments&) const = default;
};

struct SetVariableArguments {
    int64_t variablesReference = 0;
    std::string name;
    std::string value;
    std::optional<ValueFormat> format;

    bool operator==(const SetVariableArguments&) const = default;
};

struct DisassembleArguments {
    std::string memoryReference;
    std::optional<int64_t> offset;
    std::optional<int64_t> instructionOffset;
    // The only required number; both offsets are optional and stay unset when absent.
    int64_t instructionCount = 0;
    std::optional<bool> resolveSymbols;

    bool operator==(const DisassembleArguments&) const = default;
};

struct EvaluateArguments {
    std::string expression;
    std::optional<int64_t> frameId;
    std::optional<EvaluateContext> context;
    std::optional<ValueFormat> format;

    bool operator==(const EvaluateArguments&) const = default;
};

// A console command line for the debugger itself.
struct DebugInConsoleArguments {
    std::string debugCommand;

    bool operator==(const DebugInConsoleArguments&) const = default;
};

struct ReadMemoryArguments {
    std::string memoryReference;
    std::optional<int64_t> offset;
    // The byte count is required, while the offset from memoryReference is optional.
    int64_t count = 0;

    bool operator==(const ReadMemoryArguments&) const = default;
};

struct WriteMemoryArguments {
    std::string memoryReference;
    std::optional<int64_t> offset;
    std::optional<bool> allowPartial;
    // The bytes to write, held as text.
    std::string data;

    bool operator==(const WriteMemoryArguments&) const = default;
};

}  // namespace Dap::Protocol

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/NameTable.h"

// Every enumerated member of a protocol message or record is held as one of
// these values and travels in JSON as the value's text from its table.
namespace Dap::Protocol {

enum class MessageType : int32_t { REQUEST = 0, RESPONSE = 1, EVENT = 2 };

enum class StoppedReason : int32_t {
    STEP = 0,
    BREAKPOINT = 1,
    EXCEPTION = 2,
    PAUSE = 3,
    ENTRY = 4,
    GOTO = 5,
    FUNCTION_BREAKPOINT = 6,
    DATA_BREAKPOINT = 7,
    INSTRUCTION_BREAKPOINT = 8,
    UNKNOWN = 9,  // fits none of the others; what a new stopped event carries
};

enum class ColumnDescriptorType : int32_t { STRING = 0, NUMBER = 1, BOOLEAN = 2, UNIX_TIMESTAMP_UTC = 3 };

enum class ChecksumAlgorithm : int32_t { MD5 = 0, SHA1 = 1, SHA256 = 2, TIMESTAMP = 3 };

enum class PathFormat : int32_t { PATH = 0, URI = 1 };

// The stages an attach request may be limited to ("attachStep").
enum class AttachStep : int32_t { CONNECT_DBG_SERVER = 0, ATTACH_TARGET = 1, ALL_STEPS = 2 };

enum class SourcePresentationHint : int32_t { NORMAL = 0, EMPHASIZE = 1, DEEMPHASIZE = 2 };

enum class EventReason : int32_t { CHANGED = 0, NEW = 1, REMOVED = 2 };

enum class SteppingGranularity : int32_t { STATEMENT = 0, LINE = 1, INSTRUCTION = 2 };

enum class VariablesFilter : int32_t { INDEXED = 0, NAMED = 1 };

enum class VariableKind : int32_t {
    PROPERTY = 0,
    METHOD = 1,
    CLASS = 2,
    DATA = 3,
    EVENT = 4,
    BASE_CLASS = 5,
    INNER_CLASS = 6,
    INTERFACE = 7,
    MOST_DERIVED_CLASS = 8,
    VIRTUAL = 9,
    DATA_BREAKPOINT = 10,
};

enum class VariableVisibility : int32_t { PUBLIC = 0, PRIVATE = 1, PROTECTED = 2, INTERNAL = 3, FINAL = 4 };

enum class VariableAttribute : int32_t {
    STATIC = 0,
    CONSTANT = 1,
    READ_ONLY = 2,
    RAW_STRING = 3,
    HAS_OBJECT_ID = 4,
    CAN_HAVE_OBJECT_ID = 5,
    HAS_SIDE_EFFECTS = 6,
};

enum class OutputCategory : int32_t { CONSOLE = 0, STDOUT = 1, STDERR = 2, TELEMETRY = 3 };

enum class OutputGroup : int32_t { START = 0, START_COLLAPSED = 1, END = 2 };

enum class ProcessStartMethod : int32_t { LAUNCH = 0, ATTACH = 1, ATTACH_FOR_SUSPENDED_LAUNCH = 2 };

enum class InvalidatedArea : int32_t { ALL = 0, STACKS = 1, THREADS = 2, VARIABLES = 3 };

enum class EvaluateContext : int32_t { WATCH = 0, REPL = 1, HOVER = 2, CLIPBOARD = 3 };

enum class StackFramePresentationHint : int32_t { NORMAL = 0, LABEL = 1, SUBTLE = 2 };

enum class RunInTerminalKind : int32_t { INTEGRATED = 0, EXTERNAL = 1 };

enum class DataBreakpointAccessType : int32_t { READ = 0, WRITE = 1, READ_WRITE = 2 };

enum class ExceptionBreakMode : int32_t { NEVER = 0, ALWAYS = 1, UNHANDLED = 2, USER_UNHANDLED = 3 };

// Why an undo event was sent: the texts are the commands that move a replay,
// so the back end finds the reason by the command's name.
enum class UndoReason : int32_t {
    REVERSE_STEP_OVER = 0,
    REVERSE_CONTINUE = 1,
    CONTINUE_IN_REVERSE = 2,
    STEP_IN_REVERSE = 3,
    NEXT = 4,
    CONTINUE = 5,
    GOTO_RECORD_POINT = 6,
    UNKNOWN = 7,
};

// How a pipe transport reaches a remote device ("transportType").
enum class TransportType : int32_t { NONE = 0, SSH = 1, TELNET = 2 };

extern const NameTable<MessageType> MessageTypeNames;
extern const NameTable<StoppedReason> StoppedReasonNames;
extern const NameTable<ColumnDescriptorType> ColumnDescriptorTypeNames;
extern const NameTable<ChecksumAlgorithm> ChecksumAlgorithmNames;
extern const NameTable<PathFormat> PathFormatNames;
extern const NameTable<AttachStep> AttachStepNames;
extern const NameTable<SourcePresentationHint> SourcePresentationHintNames;
extern const NameTable<EventReason> EventReasonNames;
extern const NameTable<SteppingGranularity> SteppingGranularityNames;
extern const NameTable<VariablesFilter> VariablesFilterNames;
extern const NameTable<VariableKind> VariableKindNames;
extern const NameTable<VariableVisibility> VariableVisibilityNames;
extern const NameTable<VariableAttribute> VariableAttributeNames;
extern const NameTable<OutputCategory> OutputCategoryNames;
extern const NameTable<OutputGroup> OutputGroupNames;
extern const NameTable<ProcessStartMethod> ProcessStartMethodNames;
extern const NameTable<InvalidatedArea> InvalidatedAreaNames;
extern const NameTable<EvaluateContext> EvaluateContextNames;
extern const NameTable<StackFramePresentationHint> StackFramePresentationHintNames;
extern const NameTable<RunInTerminalKind> RunInTerminalKindNames;
extern const NameTable<DataBreakpointAccessType> DataBreakpointAccessTypeNames;
extern const NameTable<ExceptionBreakMode> ExceptionBreakModeNames;
extern const NameTable<UndoReason> UndoReasonNames;
extern const NameTable<TransportType> TransportTypeNames;

// The text of an event reason; empty for a value without one. Never throws.
std::optional<std::string> EnumToName(const EventReason& reason);

}  // namespace Dap::Protocol

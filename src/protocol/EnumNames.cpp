/*
 * Defines the name tables that map each protocol enumeration to the text it is written as, one
 * NameTable per enumeration. Each table is a namespace-scope constant made of enumerator and
 * literal pairs. EnumToName reads EventReasonNames through NameOf. Names follow the protocol's
 * camel-case spellings where they differ from the enumerator, as in readWrite or unixTimestampUTC,
 * and a few carry spaces.
 */
#include "protocol/EnumNames.h"

namespace Dap::Protocol {

// Built from their own literals, in this order, so that no table depends on
// the initialisation of another translation unit.
const NameTable<MessageType> MessageTypeNames{
    {MessageType::REQUEST, "request"}, {MessageType::RESPONSE, "response"}, {MessageType::EVENT, "event"}};

// The breakpoint kinds keep their spaced spellings, so "function breakpoint" is one name with a
// space, not a camel-case word.
const NameTable<StoppedReason> StoppedReasonNames{
    {StoppedReason::STEP, "step"},
    {StoppedReason::BREAKPOINT, "breakpoint"},
    {StoppedReason::EXCEPTION, "exception"},
    {StoppedReason::PAUSE, "pause"},
    {StoppedReason::ENTRY, "entry"},
    {StoppedReason::GOTO, "goto"},
    {StoppedReason::FUNCTION_BREAKPOINT, "function breakpoint"},
    {StoppedReason::DATA_BREAKPOINT, "data breakpoint"},
    {StoppedReason::INSTRUCTION_BREAKPOINT, "instruction breakpoint"},
    {StoppedReason::UNKNOWN, "unknown"},
};

// unixTimestampUTC keeps its upper-case suffix, unlike the lower-case names beside it.
const NameTable<ColumnDescriptorType> ColumnDescriptorTypeNames{
    {ColumnDescriptorType::STRING, "string"},
    {ColumnDescriptorType::NUMBER, "number"},
    {ColumnDescriptorType::BOOLEAN, "boolean"},
    {ColumnDescriptorType::UNIX_TIMESTAMP_UTC, "unixTimestampUTC"},
};

// The hash algorithms are written in upper case and timestamp in lower case.
const NameTable<ChecksumAlgorithm> ChecksumAlgorithmNames{
    {ChecksumAlgorithm::MD5, "MD5"},
    {ChecksumAlgorithm::SHA1, "SHA1"},
    {ChecksumAlgorithm::SHA256, "SHA256"},
    {ChecksumAlgorithm::TIMESTAMP, "timestamp"},
};

// Under the protocol, these are the two values of the initialize request's pathFormat.
const NameTable<PathFormat> PathFormatNames{{PathFormat::PATH, "path"}, {PathFormat::URI, "uri"}};

const NameTable<AttachStep> AttachStepNames{
    {AttachStep::CONNECT_DBG_SERVER, "connectDbgServer"},
    {AttachStep::ATTACH_TARGET, "attachTarget"},
    {AttachStep::ALL_STEPS, "allSteps"},
};

const NameTable<SourcePresentationHint> SourcePresentationHintNames{
    {SourcePresentationHint::NORMAL, "normal"},
    {SourcePresentationHint::EMPHASIZE, "emphasize"},
    {SourcePresentationHint::DEEMPHASIZE, "deemphasize"},
};

// The one table this file also reads, through EnumToName below.
const NameTable<EventReason> EventReasonNames{
    {EventReason::CHANGED, "changed"}, {EventReason::NEW, "new"}, {EventReason::REMOVED, "removed"}};

const NameTable<SteppingGranularity> SteppingGranularityNames{
    {SteppingGranularity::STATEMENT, "statement"},
    {SteppingGranularity::LINE, "line"},
    {SteppingGranularity::INSTRUCTION, "instruction"},
};

const NameTable<VariablesFilter> VariablesFilterNames{
    {VariablesFilter::INDEXED, "indexed"}, {VariablesFilter::NAMED, "named"}};

// Kinds from different groups share one enumeration; the multi-word ones are camel case, such as
// baseClass and mostDerivedClass.
const NameTable<VariableKind> VariableKindNames{
    {VariableKind::PROPERTY, "property"},
    {VariableKind::METHOD, "method"},
    {VariableKind::CLASS, "class"},
    {VariableKind::DATA, "data"},
    {VariableKind::EVENT, "event"},
    {VariableKind::BASE_CLASS, "baseClass"},
    {VariableKind::INNER_CLASS, "innerClass"},
    {VariableKind::INTERFACE, "interface"},
    {VariableKind::MOST_DERIVED_CLASS, "mostDerivedClass"},
    {VariableKind::VIRTUAL, "virtual"},
    {VariableKind::DATA_BREAKPOINT, "dataBreakpoint"},
};

const NameTable<VariableVisibility> VariableVisibilityNames{
    {VariableVisibility::PUBLIC, "public"},
    {VariableVisibility::PRIVATE, "private"},
    {VariableVisibility::PROTECTED, "protected"},
    {VariableVisibility::INTERNAL, "internal"},
    {VariableVisibility::FINAL, "final"},
};

// Each multi-word attribute is camel case, such as readOnly and canHaveObjectId.
const NameTable<VariableAttribute> VariableAttributeNames{
    {VariableAttribute::STATIC, "static"},
    {VariableAttribute::CONSTANT, "constant"},
    {VariableAttribute::READ_ONLY, "readOnly"},
    {VariableAttribute::RAW_STRING, "rawString"},
    {VariableAttribute::HAS_OBJECT_ID, "hasObjectId"},
    {VariableAttribute::CAN_HAVE_OBJECT_ID, "canHaveObjectId"},
    {VariableAttribute::HAS_SIDE_EFFECTS, "hasSideEffects"},
};

// Under the protocol, telemetry output is meant for the client's telemetry rather than for
// display.
const NameTable<OutputCategory> OutputCategoryNames{
    {OutputCategory::CONSOLE, "console"},
    {OutputCategory::STDOUT, "stdout"},
    {OutputCategory::STDERR, "stderr"},
    {OutputCategory::TELEMETRY, "telemetry"},
};

// Under the protocol, start and startCollapsed open a group of output lines and end closes it.
const NameTable<OutputGroup> OutputGroupNames{
    {OutputGroup::START, "start"}, {OutputGroup::START_COLLAPSED, "startCollapsed"}, {OutputGroup::END, "end"}};

// attachForSuspendedLaunch is camel case like the other multi-word names.
const NameTable<ProcessStartMethod> ProcessStartMethodNames{
    {ProcessStartMethod::LAUNCH, "launch"},
    {ProcessStartMethod::ATTACH, "attach"},
    {ProcessStartMethod::ATTACH_FOR_SUSPENDED_LAUNCH, "attachForSuspendedLaunch"},
};

const NameTable<InvalidatedArea> InvalidatedAreaNames{
    {InvalidatedArea::ALL, "all"},
    {InvalidatedArea::STACKS, "stacks"},
    {InvalidatedArea::THREADS, "threads"},
    {InvalidatedArea::VARIABLES, "variables"},
};

// The clipboard context corresponds to the supportsClipboardContext flag in Capabilities.
const NameTable<EvaluateContext> EvaluateContextNames{
    {EvaluateContext::WATCH, "watch"},
    {EvaluateContext::REPL, "repl"},
    {EvaluateContext::HOVER, "hover"},
    {EvaluateContext::CLIPBOARD, "clipboard"},
};

const NameTable<StackFramePresentationHint> StackFramePresentationHintNames{
    {StackFramePresentationHint::NORMAL, "normal"},
    {StackFramePresentationHint::LABEL, "label"},
    {StackFramePresentationHint::SUBTLE, "subtle"},
};

const NameTable<RunInTerminalKind> RunInTerminalKindNames{
    {RunInTerminalKind::INTEGRATED, "integrated"}, {RunInTerminalKind::EXTERNAL, "external"}};

// READ_WRITE is written readWrite.
const NameTable<DataBreakpointAccessType> DataBreakpointAccessTypeNames{
    {DataBreakpointAccessType::READ, "read"},
    {DataBreakpointAccessType::WRITE, "write"},
    {DataBreakpointAccessType::READ_WRITE, "readWrite"},
};

// USER_UNHANDLED is written userUnhandled.
const NameTable<ExceptionBreakMode> ExceptionBreakModeNames{
    {ExceptionBreakMode::NEVER, "never"},
    {ExceptionBreakMode::ALWAYS, "always"},
    {ExceptionBreakMode::UNHANDLED, "unhandled"},
    {ExceptionBreakMode::USER_UNHANDLED, "userUnhandled"},
};

// UNKNOWN is written "unknown", the same text as StoppedReason's UNKNOWN, so the text alone does
// not tell the two apart.
const NameTable<UndoReason> UndoReasonNames{
    {UndoReason::REVERSE_STEP_OVER, "reverseStepOver"},
    {UndoReason::REVERSE_CONTINUE, "reverseContinue"},
    {UndoReason::CONTINUE_IN_REVERSE, "continueInReverse"},
    {UndoReason::STEP_IN_REVERSE, "stepInReverse"},
    {UndoReason::NEXT, "next"},
    {UndoReason::CONTINUE, "continue"},
    {UndoReason::GOTO_RECORD_POINT, "gotoRecordPoint"},
    {UndoReason::UNKNOWN, "unknown"},
};

// NONE has a name of its own, "none", so it can be written like the two real transports.
const NameTable<TransportType> TransportTypeNames{
    {TransportType::SSH, "ssh"}, {TransportType::TELNET, "telnet"}, {TransportType::NONE, "none"}};

// Forwards to EventReasonNames.NameOf, so the result, including an empty one, is whatever that
// table gives for the reason.
std::optional<std::string> EnumToName(const EventReason& reason)
{
    return EventReasonNames.NameOf(reason);
}

}  // namespace Dap::Protocol

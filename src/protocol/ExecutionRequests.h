/*
 * Binds each execution or time-travel command name to its argument struct through NamedRequest,
 * one struct per command. Several commands share one argument layout through the aliases in
 * ExecutionArguments.h. Continue, pause, reverse continue, continue in reverse and step in reverse
 * carry only a thread id. Next, step out and reverse step over add an optional granularity.
 */
#pragma once

#include "protocol/ExecutionArguments.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/ProtocolMessage.h"

// Execution control and the time-travel commands (reverse execution, undo,
// execution point and record points).
namespace Dap::Protocol {

struct ContinueRequest : NamedRequest<COMMAND_CONTINUE> {
    ContinueArguments arguments;
};

struct PauseRequest : NamedRequest<COMMAND_PAUSE> {
    PauseArguments arguments;
};

struct NextRequest : NamedRequest<COMMAND_NEXT> {
    NextArguments arguments;
};

// Step in has its own arguments because it also names a target, -1 until set.
struct StepInRequest : NamedRequest<COMMAND_STEP_IN> {
    StepInArguments arguments;
};

struct StepOutRequest : NamedRequest<COMMAND_STEP_OUT> {
    StepOutArguments arguments;
};

struct ReverseStepOverRequest : NamedRequest<COMMAND_REVERSE_STEP_OVER> {
    ReverseStepOverArguments arguments;
};

struct ReverseContinueRequest : NamedRequest<COMMAND_REVERSE_CONTINUE> {
    ReverseContinueArguments arguments;
};

struct ContinueInReverseRequest : NamedRequest<COMMAND_CONTINUE_IN_REVERSE> {
    ContinueInReverseArguments arguments;
};

struct StepInReverseRequest : NamedRequest<COMMAND_STEP_IN_REVERSE> {
    StepInReverseArguments arguments;
};

struct UndoRequest : NamedRequest<COMMAND_UNDO> {
    UndoArguments arguments;
};

struct SetExecutionPointRequest : NamedRequest<COMMAND_SET_EXECUTION_POINT> {
    SetExecutionPointArguments arguments;
};

struct RecordPointsRequest : NamedRequest<COMMAND_RECORD_POINTS> {
    RecordPointsArguments arguments;
};

// Here the record point id is a 32-bit integer, defaulting to -1.
struct GotoRecordPointRequest : NamedRequest<COMMAND_GOTO_RECORD_POINT> {
    GotoRecordPointArguments arguments;
};

}  // namespace Dap::Protocol

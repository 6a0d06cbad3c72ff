/*
 * Declares the responses to the execution commands. Most carry nothing but their command name
 * through NamedResponse. Continue may report whether all threads continued, and the record points
 * command returns its list of record points.
 */
#pragma once

#include <optional>
#include <vector>

#include "protocol/ProtocolConstants.h"
#include "protocol/ProtocolMessage.h"
#include "protocol/RecordPoint.h"

namespace Dap::Protocol {

struct ContinueResponse : NamedResponse<COMMAND_CONTINUE> {
    std::optional<bool> allThreadsContinued;
};

struct NextResponse : NamedResponse<COMMAND_NEXT> {};
struct StepInResponse : NamedResponse<COMMAND_STEP_IN> {};
struct StepOutResponse : NamedResponse<COMMAND_STEP_OUT> {};
struct PauseResponse : NamedResponse<COMMAND_PAUSE> {};
struct ReverseContinueResponse : NamedResponse<COMMAND_REVERSE_CONTINUE> {};
struct ReverseStepOverResponse : NamedResponse<COMMAND_REVERSE_STEP_OVER> {};
struct UndoResponse : NamedResponse<COMMAND_UNDO> {};
struct SetExecutionPointResponse : NamedResponse<COMMAND_SET_EXECUTION_POINT> {};
struct GotoRecordPointResponse : NamedResponse<COMMAND_GOTO_RECORD_POINT> {};

struct RecordPointsResponse : NamedResponse<COMMAND_RECORD_POINTS> {
    std::vector<RecordPoint> recordPoints;
};

}  // namespace Dap::Protocol

#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "protocol/BreakpointRecords.h"
#include "protocol/CapabilitiesRecords.h"
#include "protocol/ErrorMessage.h"
#include "protocol/InspectionRecords.h"
#include "protocol/RecordPoint.h"
#include "protocol/SourceRecords.h"

// One writer per record: response and event writers put the result under their
// own key. A writer starts from null and writes only set optional members, so a
// record with nothing to write gives null, not an empty object. An enumerated
// value without a text throws std::bad_optional_access where noted.
namespace Dap::Protocol {

// The four list keys are always written, empty when their member is unset.
std::optional<nlohmann::json> CapabilitiesToJson(const Capabilities& capabilities);
// Values without a text are left out; a left-out attribute before a written one stays as null.
std::optional<nlohmann::json> PresentationHintToJson(const VariablePresentationHint& hint);
std::optional<nlohmann::json> ModuleToJson(const Module& module);
// Throws for a presentation hint or checksum algorithm without a text, and
// std::bad_any_cast for adapterData that is not a JSON value.
std::optional<nlohmann::json> SourceToJson(const Source& source);
std::optional<nlohmann::json> MessageToJson(const Message& message);

// The breakpoint's condition is not written: only the breakpoint event reports it.
nlohmann::json BreakpointToJson(const Breakpoint& breakpoint);
nlohmann::json BreakpointLocationToJson(const BreakpointLocation& location);
// accessType must be set (std::bad_optional_access); one without a text is left out.
// The hit condition is not written.
nlohmann::json DataBreakpointToJson(const DataBreakpoint& dataBreakpoint);
nlohmann::json StackFrameToJson(const StackFrame& frame);
nlohmann::json ThreadToJson(const Thread& thread);
nlohmann::json ScopeToJson(const Scope& scope);
// The variable's presentation hint is not written.
nlohmann::json VariableToJson(const Variable& variable);
nlohmann::json DisassembledInstructionToJson(const DisassembledInstruction& instruction);
nlohmann::json RecordPointToJson(const RecordPoint& recordPoint);

}  // namespace Dap::Protocol

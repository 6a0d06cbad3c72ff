#pragma once

#include <nlohmann/json.hpp>

#include "protocol/Events.h"

// The body of each event class. A writer fills a null value, which the caller puts
// under "body" only when a key was written; the initialized event takes the Event
// overload and writes nothing.
namespace Dap::Protocol {

inline void WriteEventBody(nlohmann::json& /*body*/, const Event& /*event*/) {}
void WriteEventBody(nlohmann::json& body, const StoppedEvent& event);
void WriteEventBody(nlohmann::json& body, const UndoEvent& event);
void WriteEventBody(nlohmann::json& body, const ContinuedEvent& event);
void WriteEventBody(nlohmann::json& body, const ExitedEvent& event);
// A present body whose restart is unset throws std::bad_optional_access.
void WriteEventBody(nlohmann::json& body, const TerminatedEvent& event);
// data must hold a JSON value (std::bad_any_cast).
void WriteEventBody(nlohmann::json& body, const OutputEvent& event);
void WriteEventBody(nlohmann::json& body, const BreakpointEvent& event);
void WriteEventBody(nlohmann::json& body, const CapabilitiesEvent& event);
void WriteEventBody(nlohmann::json& body, const ModuleEvent& event);
void WriteEventBody(nlohmann::json& body, const LoadedSourceEvent& event);
void WriteEventBody(nlohmann::json& body, const ProcessEvent& event);
void WriteEventBody(nlohmann::json& body, const ProgressStartEvent& event);
void WriteEventBody(nlohmann::json& body, const ProgressUpdateEvent& event);
void WriteEventBody(nlohmann::json& body, const ProgressEndEvent& event);
void WriteEventBody(nlohmann::json& body, const InvalidatedEvent& event);

}  // namespace Dap::Protocol

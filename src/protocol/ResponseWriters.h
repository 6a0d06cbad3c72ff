#pragma once

#include <nlohmann/json.hpp>

#include "protocol/BreakpointResponses.h"
#include "protocol/ExecutionResponses.h"
#include "protocol/InspectionResponses.h"
#include "protocol/LifecycleResponses.h"
#include "protocol/ProtocolMessage.h"

// The body of each response class. A writer fills a null value, which the caller
// puts under "body" only when a key was written; classes without a body of their
// own take the Response overload and write nothing.
namespace Dap::Protocol {

inline void WriteResponseBody(nlohmann::json& /*body*/, const Response& /*response*/) {}
void WriteResponseBody(nlohmann::json& body, const ErrorResponse& response);
void WriteResponseBody(nlohmann::json& body, const InitializeResponse& response);
void WriteResponseBody(nlohmann::json& body, const ContinueResponse& response);
void WriteResponseBody(nlohmann::json& body, const RecordPointsResponse& response);
void WriteResponseBody(nlohmann::json& body, const BreakpointLocationsResponse& response);
void WriteResponseBody(nlohmann::json& body, const BreakpointsResponse& response);
void WriteResponseBody(nlohmann::json& body, const DataBreakpointInfoResponse& response);

void WriteResponseBody(nlohmann::json& body, const DebugInConsoleResponse& response);
void WriteResponseBody(nlohmann::json& body, const EvaluateResponse& response);
void WriteResponseBody(nlohmann::json& body, const SourceResponse& response);
void WriteResponseBody(nlohmann::json& body, const ReadMemoryResponse& response);
void WriteResponseBody(nlohmann::json& body, const WriteMemoryResponse& response);
void WriteResponseBody(nlohmann::json& body, const StackTraceResponse& response);
void WriteResponseBody(nlohmann::json& body, const ThreadsResponse& response);
void WriteResponseBody(nlohmann::json& body, const ScopesResponse& response);
// A variable whose value cannot be serialised is written with the value "??".
void WriteResponseBody(nlohmann::json& body, const VariablesResponse& response);
// The variables body with its list left empty, for writing the list one element at a
// time; VariablesResponseElement is one element of that list.
void WriteResponseBodyHead(nlohmann::json& body, const VariablesResponse& response);
nlohmann::json VariablesResponseElement(const Variable& variable);
void WriteResponseBody(nlohmann::json& body, const SetVariableResponse& response);
void WriteResponseBody(nlohmann::json& body, const DisassembleResponse& response);

// A look at the whole message once it is written; only evaluate has one.
inline void CheckResponseMessage(nlohmann::json& /*message*/, const Response& /*response*/) {}
// An evaluate result that cannot be serialised turns the response into a failure
// ("error:can not get value") instead of silencing it.
void CheckResponseMessage(nlohmann::json& message, const EvaluateResponse& response);

}  // namespace Dap::Protocol

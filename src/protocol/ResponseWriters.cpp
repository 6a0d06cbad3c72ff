/*
 * Fills the bodies of the error, initialize, continue, record-point and breakpoint responses. Each
 * writer adds keys to a null value; one that adds none leaves it null, so the caller sends no
 * "body". Optional fields go through WriteIfSet and lists through the record writers.
 */
#include "protocol/ResponseWriters.h"

#include "protocol/JsonWrite.h"
#include "protocol/RecordWriters.h"
#include "protocol/ResponseManager.h"

// Bodies of the life-cycle, execution-control and breakpoint responses.
namespace Dap::Protocol {

void WriteResponseBody(nlohmann::json& body, const ErrorResponse& response)
{
    // With no error set, nothing is written and the error response has no body.
    WriteIfSet(body, "error", response.error, MessageToJson);
}

void WriteResponseBody(nlohmann::json& body, const InitializeResponse& response)
{
    // The capabilities replace the whole body rather than sitting under a key; without them the
    // body stays null.
    if (response.capabilities) {
        body = JsonOf(CapabilitiesToJson(*response.capabilities));
    }
}

void WriteResponseBody(nlohmann::json& body, const ContinueResponse& response)
{
    WriteIfSet(body, "allThreadsContinued", response.allThreadsContinued);
}

void WriteResponseBody(nlohmann::json& body, const RecordPointsResponse& response)
{
    // Null, not [], when nothing was recorded: the array arises with its first element.
    body["recordPoints"] = nullptr;
    for (const RecordPoint& recordPoint : response.recordPoints) {
        body["recordPoints"].push_back(RecordPointToJson(recordPoint));
    }
}

void WriteResponseBody(nlohmann::json& body, const BreakpointLocationsResponse& response)
{
    body["breakpoints"] = ListToJson(response.breakpoints, BreakpointLocationToJson);
}

void WriteResponseBody(nlohmann::json& body, const BreakpointsResponse& response)
{
    // Every BreakpointsResponse shares this list form through ResponseManager::BreakpointToJson.
    body["breakpoints"] = ResponseManager::BreakpointToJson(response.breakpoints);
}

void WriteResponseBody(nlohmann::json& body, const DataBreakpointInfoResponse& response)
{
    // dataId and description are written even when every optional field is absent.
    body["dataId"] = response.dataId;
    body["description"] = response.description;
    if (response.accessTypes) {
        body["accessTypes"] = NamesToJson(DataBreakpointAccessTypeNames, *response.accessTypes);
    }
    WriteIfSet(body, "canPersist", response.canPersist);
}

}  // namespace Dap::Protocol

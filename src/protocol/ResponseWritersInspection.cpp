#include <string>

#include "common/CommonUtilsJson.h"
#include "common/Log.h"
#include "protocol/JsonWrite.h"
#include "protocol/JsonWriteGuard.h"
#include "protocol/RecordWriters.h"
#include "protocol/ResponseWriters.h"

// Bodies of the inspection, memory and console responses, with the two checks that
// keep a value text the client cannot receive from silencing a whole response.
namespace Dap::Protocol {
namespace {

// The checks log under the writer they belong to.
template <typename... Pieces>
void LogWriterError(const char* writer, int line, const Pieces&... pieces)
{
    // The writer name fills the log's function field, the file name is this file's, and the line
    // is the caller's __LINE__.
    Log(LogLevel::ERROR, GetSourceFileName(__FILE__), writer, line, pieces...);
}

}  // namespace

nlohmann::json VariablesResponseElement(const Variable& variable)
{
    nlohmann::json out = VariableToJson(variable);
    if (!IsValidUtf8(variable.value)) {
        LogWriterError("ToResponseJson<Dap::Protocol::VariablesResponse>", __LINE__,
            "can not get variables value,variable name is: ", variable.name);
        out["value"] = "??";
    }
    return out;
}

void WriteResponseBody(nlohmann::json& body, const DebugInConsoleResponse& response)
{
    body["output"] = response.output;
}

void WriteResponseBody(nlohmann::json& body, const EvaluateResponse& response)
{
    body["result"] = response.result;
    WriteIfSet(body, "type", response.type);
    WriteIfSet(body, "presentationHint", response.presentationHint, PresentationHintToJson);
    body["variablesReference"] = response.variablesReference;
    WriteIfSet(body, "namedVariables", response.namedVariables);
    WriteIfSet(body, "indexedVariables", response.indexedVariables);
    WriteIfSet(body, "memoryReference", response.memoryReference);
    WriteIfSet(body, "memoryAddress", response.memoryAddress);
}

void CheckResponseMessage(nlohmann::json& message, const EvaluateResponse& /*response*/)
{
    // An empty dump is taken as failure; a message that dumps is left untouched.
    if (!CommonUtils::JsonDump(message).empty()) {
        return;
    }
    // The body and its result already exist here, because the evaluate writer always writes
    // "result".
    nlohmann::json& result = message["body"]["result"];
    // If the result alone dumps, the failure lies elsewhere and the message is sent unchanged.
    if (!CommonUtils::JsonDump(result).empty()) {
        return;
    }
    LogWriterError("ToResponseJson<Dap::Protocol::EvaluateResponse>", __LINE__, "can not get value");
    // The result is emptied and the response marked failed, so the client still receives an
    // answer.
    result = "";
    message["success"] = false;
    message["message"] = "error:can not get value";
}

void WriteResponseBody(nlohmann::json& body, const SourceResponse& response)
{
    body["content"] = response.content;
    WriteIfSet(body, "mimeType", response.mimeType);
}

void WriteResponseBody(nlohmann::json& body, const ReadMemoryResponse& response)
{
    body["address"] = response.address;
    WriteIfSet(body, "unreadableBytes", response.unreadableBytes);
    WriteIfSet(body, "data", response.data);
}

void WriteResponseBody(nlohmann::json& body, const WriteMemoryResponse& response)
{
    WriteIfSet(body, "offset", response.offset);
    WriteIfSet(body, "bytesWritten", response.bytesWritten);
}

void WriteResponseBody(nlohmann::json& body, const StackTraceResponse& response)
{
    body["stackFrames"] = ListToJson(response.stackFrames, StackFrameToJson);
    WriteIfSet(body, "totalFrames", response.totalFrames);
}

void WriteResponseBody(nlohmann::json& body, const ThreadsResponse& response)
{
    body["threads"] = ListToJson(response.threads, ThreadToJson);
}

void WriteResponseBody(nlohmann::json& body, const ScopesResponse& response)
{
    body["scopes"] = ListToJson(response.scopes, ScopeToJson);
}

void WriteResponseBodyHead(nlohmann::json& body, const VariablesResponse& response)
{
    // The list starts empty so the streaming writer can append elements; the full writer then
    // overwrites it.
    body["variables"] = nlohmann::json::array();
    WriteIfSet(body, "variablesCount", response.variablesCount);
}

void WriteResponseBody(nlohmann::json& body, const VariablesResponse& response)
{
    WriteResponseBodyHead(body, response);
    // Each element goes through VariablesResponseElement, the same as in the streamed text, so
    // both paths give elements of the same form.
    body["variables"] = ListToJson(response.variables, VariablesResponseElement);
}

void WriteResponseBody(nlohmann::json& body, const SetVariableResponse& response)
{
    body["value"] = response.value;
    WriteIfSet(body, "type", response.type);
    WriteIfSet(body, "variablesReference", response.variablesReference);
    WriteIfSet(body, "namedVariables", response.namedVariables);
    WriteIfSet(body, "indexedVariables", response.indexedVariables);
}

void WriteResponseBody(nlohmann::json& body, const DisassembleResponse& response)
{
    body["instructions"] = ListToJson(response.instructions, DisassembledInstructionToJson);
}

}  // namespace Dap::Protocol

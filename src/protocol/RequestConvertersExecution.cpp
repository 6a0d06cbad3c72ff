// Execution control (continue, pause, next, stepIn, stepOut) and the time-travel
// requests (reverse execution, undo, execution point, record points).
#include "protocol/RequestReaders.h"

namespace Dap {

using namespace Protocol;
using namespace RequestReaders;
using nlohmann::json;

namespace {

// Shared by every converter here whose only required argument is threadId: the thread-only
// requests, the stepping requests and stepIn. All of them therefore log the same text and demand
// the same key.
const Required THREAD_REQUIRED{"not find arguments or threadId in json, json is:", {"threadId"}};

// A granularity name outside the table throws std::bad_optional_access.
void ReadGranularity(const json& in, std::optional<SteppingGranularity>& out)
{
    // Absent or null granularity leaves the optional empty, so the request carries no granularity
    // at all rather than a default one.
    if (IsPresent(in, "granularity")) {
        out = ReadName(in.at("granularity"), SteppingGranularityNames).value();
    }
}

// Builds requests whose arguments hold just a threadId. stepInReverse is built here, not through
// ToSteppingRequest, so any granularity sent with it is not read.
template <typename RequestT>
std::unique_ptr<Request> ToThreadRequest(const json& message, const char* function, const char* baseInfoText)
{
    // Both at() lookups throw nlohmann::json::out_of_range on a missing key, so this reading
    // depends on arguments and threadId being there.
    return Convert<RequestT>(message, function, baseInfoText, THREAD_REQUIRED, [](RequestT& request, const json& message) {
        request.arguments.threadId = ReadInt64(message.at("arguments").at("threadId"));
    });
}

// Same as ToThreadRequest plus the optional granularity; next, stepOut and reverseStepOver go
// through here.
template <typename RequestT>
std::unique_ptr<Request> ToSteppingRequest(const json& message, const char* function, const char* baseInfoText)
{
    return Convert<RequestT>(message, function, baseInfoText, THREAD_REQUIRED, [](RequestT& request, const json& message) {
        const json& in = message.at("arguments");
        request.arguments.threadId = ReadInt64(in.at("threadId"));
        // Granularity is read after threadId, so an unknown granularity name throws with threadId
        // already set on the request.
        ReadGranularity(in, request.arguments.granularity);
    });
}

}  // namespace

std::unique_ptr<Request> RequestManager::ToContinueRequest(const json& message)
{
    return ToThreadRequest<ContinueRequest>(message, "ToContinueRequest",
        "SetRequestBaseInfo error in ToContinueRequest, json is:");
}

std::unique_ptr<Request> RequestManager::ToPauseRequest(const json& message)
{
    return ToThreadRequest<PauseRequest>(message, "ToPauseRequest", "SetRequestBaseInfo error in ToPauseRequest, json is:");
}

std::unique_ptr<Request> RequestManager::ToReverseContinueRequest(const json& message)
{
    return ToThreadRequest<ReverseContinueRequest>(message, "ToReverseContinueRequest",
        "SetRequestBaseInfo error in ToReverseContinueRequest, json is:");
}

std::unique_ptr<Request> RequestManager::ToContinueInReverseRequest(const json& message)
{
    return ToThreadRequest<ContinueInReverseRequest>(message, "ToContinueInReverseRequest",
        "SetRequestBaseInfo error in ContinueInReverseRequest, json is:");
}

std::unique_ptr<Request> RequestManager::ToStepInReverseRequest(const json& message)
{
    return ToThreadRequest<StepInReverseRequest>(message, "ToStepInReverseRequest",
        "SetRequestBaseInfo error in StepInReverseRequest, json is:");
}

std::unique_ptr<Request> RequestManager::ToNextRequest(const json& message)
{
    return ToSteppingRequest<NextRequest>(message, "ToNextRequest", "SetRequestBaseInfo error in ToNextRequest, json is:");
}

std::unique_ptr<Request> RequestManager::ToStepOutRequest(const json& message)
{
    return ToSteppingRequest<StepOutRequest>(message, "ToStepOutRequest",
        "SetRequestBaseInfo error in ToStepOutRequest, json is:");
}

std::unique_ptr<Request> RequestManager::ToReverseStepOverRequest(const json& message)
{
    return ToSteppingRequest<ReverseStepOverRequest>(message, "ToReverseStepOverRequest",
        "SetRequestBaseInfo error in ToReverseStepOverRequest, json is:");
}

// Written out rather than through ToSteppingRequest because stepIn also takes an optional
// targetId, which stays unset when absent, alongside threadId and granularity.
std::unique_ptr<Request> RequestManager::ToStepInRequest(const json& message)
{
    return Convert<StepInRequest>(message, "ToStepInRequest", "SetRequestBaseInfo error in ToStepInRequest, json is:",
        THREAD_REQUIRED, [](StepInRequest& request, const json& message) {
            const json& in = message.at("arguments");
            request.arguments.threadId = ReadInt64(in.at("threadId"));
            ReadIfPresent(in, "targetId", request.arguments.targetId);
            ReadGranularity(in, request.arguments.granularity);
        });
}

std::unique_ptr<Request> RequestManager::ToUndoRequest(const json& message)
{
    // undoEnable is the one required key and is read as a bool, so the request holds an explicit
    // true or false rather than an unset value.
    return Convert<UndoRequest>(message, "ToUndoRequest", "SetRequestBaseInfo error in UndoRequest, json is:",
        Required{"not find arguments or undoEnable in json, json is:", {"undoEnable"}},
        [](UndoRequest& request, const json& message) {
            request.arguments.undoEnable = Read<bool>(message.at("arguments").at("undoEnable"));
        });
}

// Any combination of the three may be set; the back end picks its kind of jump from them.
std::unique_ptr<Request> RequestManager::ToSetExecutionPointRequest(const json& message)
{
    // This Required names no keys, only the text for missing arguments, so each of the three
    // members below may be absent.
    return Convert<SetExecutionPointRequest>(message, "ToSetExecutionPointRequest",
        "to SetExecutionPointRequest failed in json, json is:",
        Required{"not find arguments in SetExecutionPointRequest json, json is:"},
        [](SetExecutionPointRequest& request, const json& message) {
            // at() throws out_of_range when arguments is missing; the three reads that follow each
            // leave their member unset when the key is absent or null.
            const json& in = message.at("arguments");
            ReadIfPresent(in, "sourcePath", request.arguments.sourcePath);
            ReadIfPresent(in, "line", request.arguments.line);
            ReadIfPresent(in, "instructionReference", request.arguments.instructionReference);
        });
}

// "filters" is walked as the JSON library iterates it, so a single text is one filter.
std::unique_ptr<Request> RequestManager::ToRecordPointsRequest(const json& message)
{
    // Required{} gives no log text and no keys, so nothing in arguments is required and filters is
    // optional.
    return Convert<RecordPointsRequest>(message, "ToRecordPointsRequest",
        "to StoppedEventRequest failed in json,json is:", Required{},
        [](RecordPointsRequest& request, const json& message) {
            // ArgumentsOf is used here in place of message.at("arguments"), which would throw
            // out_of_range on a message with no arguments key.
            const json& in = ArgumentsOf(message);
            if (IsPresent(in, "filters")) {
                // filters stays unset when the key is absent or null, so a client sending an empty
                // list is told apart from one sending none; each element goes through
                // Read<std::string>.
                request.arguments.filters = ReadEach<std::string>(in.at("filters"), Read<std::string>);
            }
        });
}

std::unique_ptr<Request> RequestManager::ToGotoRecordPointRequest(const json& message)
{
    return Convert<GotoRecordPointRequest>(message, "ToGotoRecordPointRequest",
        "to GotoEventRequest failed in json,json is:", Required{},
        [](GotoRecordPointRequest& request, const json& message) {
            // recordPointId is optional; without it the member stays unset.
            ReadIfPresent(ArgumentsOf(message), "recordPointId", request.arguments.recordPointId);
        });
}

}  // namespace Dap

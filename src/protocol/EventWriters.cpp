/*
 * Fills the JSON body of each event class from its members, with one overload per class picked at
 * compile time by EventManager's converters. Required members are always written, even at their
 * defaults, and optional ones only when set. Enumerated members are written as their text from the
 * name tables. Stopped and undo events go through one shared template, so their common members use
 * identical keys. A writer that writes nothing leaves the body null.
 */
#include "protocol/EventWriters.h"

#include <any>

#include "protocol/JsonWrite.h"
#include "protocol/RecordWriters.h"

namespace Dap::Protocol {
namespace {

// The members a stopped event and an undo event share, under the same keys.
template <typename Stop>
void WriteStopMembers(nlohmann::json& body, const Stop& stop)
{
    // Stop must expose these six members by these names. StoppedEventBody and UndoEvent both do.
    WriteIfSet(body, "description", stop.description);
    WriteIfSet(body, "threadId", stop.threadId);
    WriteIfSet(body, "preserveFocusHint", stop.preserveFocusHint);
    WriteIfSet(body, "text", stop.text);
    WriteIfSet(body, "allThreadsStopped", stop.allThreadsStopped);
    WriteIfSet(body, "hitBreakpointIds", stop.hitBreakpointIds);
}

}  // namespace

void WriteEventBody(nlohmann::json& body, const StoppedEvent& event)
{
    // A stopped event nobody set a reason on writes the text of UNKNOWN, its constructor's
    // default.
    WriteName(body, "reason", StoppedReasonNames, event.body.reason);
    WriteStopMembers(body, event.body);
}

void WriteEventBody(nlohmann::json& body, const UndoEvent& event)
{
    WriteName(body, "reason", UndoReasonNames, event.reason);
    // The undo event is passed itself because it holds the shared members directly rather than in
    // a body struct.
    WriteStopMembers(body, event);
    WriteIfSet(body, "recordPointId", event.recordPointId);
}

void WriteEventBody(nlohmann::json& body, const ContinuedEvent& event)
{
    // This is written even when unset, so an untouched event sends -1.
    body["threadId"] = event.threadId;
    WriteIfSet(body, "allThreadsContinued", event.allThreadsContinued);
}

void WriteEventBody(nlohmann::json& body, const ExitedEvent& event)
{
    body["exitCode"] = event.exitCode;
}

void WriteEventBody(nlohmann::json& body, const TerminatedEvent& event)
{
    // No body means the "body" key is left out of the message.
    if (!event.body) {
        return;
    }
    // The pointer form of any_cast yields null for any type but bool, so a restart holding
    // something else writes nothing.
    if (const bool* restart = std::any_cast<bool>(&event.body->restart.value())) {
        body["restart"] = *restart;
    }
}

void WriteEventBody(nlohmann::json& body, const OutputEvent& event)
{
    body["output"] = event.output;
    WriteKnownNameIfSet(body, "category", OutputCategoryNames, event.category);
    WriteKnownNameIfSet(body, "group", OutputGroupNames, event.group);
    WriteIfSet(body, "variablesReference", event.variablesReference);
    WriteIfSet(body, "source", event.source, SourceToJson);
    WriteIfSet(body, "line", event.line);
    WriteIfSet(body, "column", event.column);
    if (event.data) {
        // The stored JSON value is copied into the body as it is, whatever its type.
        body["data"] = std::any_cast<const nlohmann::json&>(*event.data);
    }
}

void WriteEventBody(nlohmann::json& body, const BreakpointEvent& event)
{
    const BreakpointEventBody& members = event.body;
    // EnumToName is empty for a reason without text, and value() then throws
    // std::bad_optional_access. ToJson's guard catches it and the event is dropped.
    body["reason"] = EnumToName(members.reason).value();
    nlohmann::json breakpoint = BreakpointToJson(members.breakpoint);
    // The condition is added into the breakpoint object before it is stored, so it sits inside
    // "breakpoint" rather than beside it.
    WriteIfSet(breakpoint, "condition", members.breakpoint.condition);
    body["breakpoint"] = std::move(breakpoint);
    WriteIfSet(body, "dataBreakpoint", members.dataBreakpoint, DataBreakpointToJson);
    WriteIfSet(body, "hitCount", members.hitCount);
    WriteIfSet(body, "ignoreCount", members.ignoreCount);
    WriteIfSet(body, "description", members.description);
}

void WriteEventBody(nlohmann::json& body, const CapabilitiesEvent& event)
{
    body["capabilities"] = JsonOf(CapabilitiesToJson(event.capabilities));
}

void WriteEventBody(nlohmann::json& body, const ModuleEvent& event)
{
    WriteKnownName(body, "reason", EventReasonNames, event.reason);
    body["module"] = JsonOf(ModuleToJson(event.module));
}

void WriteEventBody(nlohmann::json& body, const LoadedSourceEvent& event)
{
    WriteKnownName(body, "reason", EventReasonNames, event.reason);
    body["source"] = JsonOf(SourceToJson(event.source));
}

void WriteEventBody(nlohmann::json& body, const ProcessEvent& event)
{
    body["name"] = event.name;
    WriteIfSet(body, "systemProcessId", event.systemProcessId);
    WriteIfSet(body, "isLocalProcess", event.isLocalProcess);
    WriteKnownNameIfSet(body, "startMethod", ProcessStartMethodNames, event.startMethod);
    WriteIfSet(body, "pointerSize", event.pointerSize);
}

void WriteEventBody(nlohmann::json& body, const ProgressStartEvent& event)
{
    body["progressId"] = event.progressId;
    body["title"] = event.title;
    WriteIfSet(body, "requestId", event.requestId);
    WriteIfSet(body, "cancellable", event.cancellable);
    WriteIfSet(body, "message", event.message);
    WriteIfSet(body, "percentage", event.percentage);
}

void WriteEventBody(nlohmann::json& body, const ProgressUpdateEvent& event)
{
    body["progressId"] = event.progressId;
    WriteIfSet(body, "message", event.message);
    WriteIfSet(body, "percentage", event.percentage);
}

void WriteEventBody(nlohmann::json& body, const ProgressEndEvent& event)
{
    body["progressId"] = event.progressId;
    WriteIfSet(body, "message", event.message);
}

void WriteEventBody(nlohmann::json& body, const InvalidatedEvent& event)
{
    if (event.areas) {
        // A set but empty vector still writes the key. Each area is written by its text from
        // InvalidatedAreaNames.
        body["areas"] = NamesToJson(InvalidatedAreaNames, *event.areas);
    }
    WriteIfSet(body, "threadId", event.threadId);
    WriteIfSet(body, "stackFrameId", event.stackFrameId);
}

}  // namespace Dap::Protocol

/*
 * Declares one struct per event the adapter sends. Each derives from NamedEvent with its event
 * name constant, which EventManager maps to the converter for that class. Members match the keys
 * that the class's WriteEventBody overload writes; unset optional members are left out of the
 * JSON. A freshly built event carries the defaults given here, such as -1 ids and the UNKNOWN or
 * NEW reasons, until the sender fills it.
 */
#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/CapabilitiesRecords.h"
#include "protocol/EnumNames.h"
#include "protocol/EventBodies.h"
#include "protocol/InspectionRecords.h"
#include "protocol/ProtocolConstants.h"
#include "protocol/ProtocolMessage.h"
#include "protocol/SourceRecords.h"

// Every event the adapter can write. The event "thread" has no class.
namespace Dap::Protocol {

struct InitializedEvent : NamedEvent<EVENT_INITIALIZED> {};

struct StoppedEvent : NamedEvent<EVENT_STOPPED> {
    // StoppedEventBody defaults to STEP; this constructor overrides it so an event that never gets
    // a reason reports UNKNOWN rather than a step.
    StoppedEvent() { body.reason = StoppedReason::UNKNOWN; }

    StoppedEventBody body;
};

struct ContinuedEvent : NamedEvent<EVENT_CONTINUED> {
    // The writer always sends this member, so -1 goes out if the sender never sets it.
    int64_t threadId = -1;
    std::optional<bool> allThreadsContinued;
};

struct ExitedEvent : NamedEvent<EVENT_EXITED> {
    // This is written unconditionally, so an unset exit code is sent as -1.
    int64_t exitCode = -1;
};

struct TerminatedEvent : NamedEvent<EVENT_TERMINATED> {
    // Unset leaves the message without a "body" key.
    std::optional<TerminatedEventBody> body;
};

struct OutputEvent : NamedEvent<EVENT_OUTPUT> {
    std::string output;
    std::optional<OutputCategory> category;
    std::optional<OutputGroup> group;
    std::optional<int64_t> variablesReference;
    std::optional<Source> source;
    std::optional<int64_t> line;
    std::optional<int64_t> column;
    std::optional<std::any> data;  // holds an nlohmann::json value
};

struct BreakpointEvent : NamedEvent<EVENT_BREAKPOINT> {
    // BreakpointEventBody defaults to CHANGED; a breakpoint event built here starts as NEW
    // instead.
    BreakpointEvent() { body.reason = EventReason::NEW; }

    BreakpointEventBody body;
};

// The stop a time-travel replay reached, with the command that led there as its reason.
struct UndoEvent : NamedEvent<EVENT_UNDO> {
    // The same members as a stopped body are held here flat rather than in a body struct. The
    // writer reads them from the event itself.
    UndoReason reason = UndoReason::UNKNOWN;
    std::optional<std::string> description;
    std::optional<int64_t> threadId;
    std::optional<bool> preserveFocusHint;
    std::optional<std::string> text;
    std::optional<bool> allThreadsStopped;
    std::optional<std::vector<int64_t>> hitBreakpointIds;
    // This is the only member a stopped event lacks. It is written after the shared ones.
    std::optional<int64_t> recordPointId;
};

struct CapabilitiesEvent : NamedEvent<EVENT_CAPABILITIES> {
    Capabilities capabilities;
};

struct ModuleEvent : NamedEvent<EVENT_MODULE> {
    EventReason reason = EventReason::CHANGED;
    Module module;
};

struct LoadedSourceEvent : NamedEvent<EVENT_LOADED_SOURCE> {
    EventReason reason = EventReason::CHANGED;
    Source source;
};

struct ProcessEvent : NamedEvent<EVENT_PROCESS> {
    std::string name;
    std::optional<int64_t> systemProcessId;
    std::optional<bool> isLocalProcess;
    std::optional<ProcessStartMethod> startMethod;
    std::optional<int64_t> pointerSize;
};

struct ProgressStartEvent : NamedEvent<EVENT_PROGRESS_START> {
    std::string progressId;
    std::string title;
    std::optional<int64_t> requestId;
    std::optional<bool> cancellable;
    std::optional<std::string> message;
    std::optional<int64_t> percentage;
};

struct ProgressUpdateEvent : NamedEvent<EVENT_PROGRESS_UPDATE> {
    std::string progressId;
    std::optional<std::string> message;
    std::optional<int64_t> percentage;
};

struct ProgressEndEvent : NamedEvent<EVENT_PROGRESS_END> {
    std::string progressId;
    std::optional<std::string> message;
};

struct InvalidatedEvent : NamedEvent<EVENT_INVALIDATED> {
    std::optional<std::vector<InvalidatedArea>> areas;
    std::optional<int64_t> threadId;
    std::optional<int64_t> stackFrameId;
};

}  // namespace Dap::Protocol

/*
 * Golden tests for how the event manager turns each event type into a JSON message. Each EventRow
 * holds a factory that builds one event with seq 21 and a fill that sets chosen members, plus the
 * expected body text, or nullptr when no "body" key may appear. Before each row the fixture
 * initialises the EventManager singleton. The test then adds the fixed header keys to the parsed
 * body and compares the result with ToJson. The rows cover fresh defaults, every member set, and
 * values the writer must leave out or write as null.
 */
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "protocol/EventManager.h"
#include "protocol/Events.h"
#include "protocol/WriterRowValues.h"

namespace Dap::Protocol {
namespace {

using Test::Nameless;
using Test::PathOnly;
using Json = nlohmann::json;

// One golden case. The label becomes the gtest test name, so it must be unique and made only of
// letters, digits and underscores.
struct EventRow {
    std::string label;
    std::function<std::unique_ptr<Event>()> build;
    const char* body;  // nullptr: the message has no "body"
};

// std::type_identity_t keeps T out of deduction, so a lambda converts to std::function and T must
// be given explicitly. The default fill does nothing, which leaves the event with its constructed
// defaults.
template <typename T>
std::function<std::unique_ptr<Event>()> BuildEvent(std::type_identity_t<std::function<void(T&)>> fill = [](T&) {})
{
    // The fill is captured by value so the factory outlives this call. Every call makes a fresh
    // event, so a row can be built more than once without sharing state.
    return [fill] {
        auto event = std::make_unique<T>();
        // The test expects "seq": 21 in every header, so each factory sets it before the fill
        // runs.
        event->seq = 21;
        fill(*event);
        return event;
    };
}

std::vector<EventRow> EventRows()
{
    // Rows with a nullptr body pin that no "body" key is written. This holds for InitializedEvent,
    // for a TerminatedEvent with no body, and for one whose restart holds an int or an empty
    // std::any. Only a restart holding bool true produces {"restart": true}.
    return {
        {"Initialized", BuildEvent<InitializedEvent>(), nullptr},
        {"StoppedReasonOnly", BuildEvent<StoppedEvent>([](StoppedEvent& e) { e.body.reason = StoppedReason::PAUSE; }),
            R"({"reason": "pause"})"},
        {"StoppedEveryMember",
            BuildEvent<StoppedEvent>([](StoppedEvent& e) {
                // The aggregate order is reason, description, threadId, preserveFocusHint, text,
                // allThreadsStopped, hitBreakpointIds. The inner {} makes an engaged but empty
                // list, which is written as [] rather than left out.
                e.body = {StoppedReason::FUNCTION_BREAKPOINT, "hit", 1, false, "t", true, {{}}};
            }),
            R"({"reason": "function breakpoint", "description": "hit", "threadId": 1, "preserveFocusHint": false,
                "text": "t", "allThreadsStopped": true, "hitBreakpointIds": []})"},
        {"UndoWithRecordPoint",
            BuildEvent<UndoEvent>([](UndoEvent& e) {
                // A new UndoEvent has reason UNKNOWN, which the next row expects as "unknown", so
                // the reason is always written.
                e.reason = UndoReason::REVERSE_CONTINUE;
                e.threadId = 2;
                // Double braces fill the list member with two ids, which are written in order as
                // [3, 4].
                e.hitBreakpointIds = {{3, 4}};
                e.recordPointId = 9;
            }),
            R"({"reason": "reverseContinue", "threadId": 2, "hitBreakpointIds": [3, 4], "recordPointId": 9})"},
        {"UndoNewIsUnknown", BuildEvent<UndoEvent>(), R"({"reason": "unknown"})"},
        {"ContinuedThreadAlways", BuildEvent<ContinuedEvent>([](ContinuedEvent& e) { e.threadId = 3; }),
            R"({"threadId": 3})"},
        {"ContinuedAllThreadsFalse",
            BuildEvent<ContinuedEvent>([](ContinuedEvent& e) {
                // threadId is always written, even in the row that sets nothing else.
                e.threadId = 3;
                // A present false is written as false, while an unset allThreadsContinued is left
                // out. Presence, not truth, decides whether the key appears.
                e.allThreadsContinued = false;
            }),
            R"({"threadId": 3, "allThreadsContinued": false})"},
        {"ExitedNegative", BuildEvent<ExitedEvent>(), R"({"exitCode": -1})"},
        {"TerminatedWithoutBody", BuildEvent<TerminatedEvent>(), nullptr},
        {"TerminatedRestartNotABool",
            BuildEvent<TerminatedEvent>([](TerminatedEvent& e) { e.body = TerminatedEventBody{std::any(1)}; }), nullptr},
        {"TerminatedRestartEmptyAny",
            BuildEvent<TerminatedEvent>([](TerminatedEvent& e) { e.body = TerminatedEventBody{std::any()}; }), nullptr},
        {"TerminatedRestartTrue",
            BuildEvent<TerminatedEvent>([](TerminatedEvent& e) { e.body = TerminatedEventBody{std::any(true)}; }),
            R"({"restart": true})"},
        {"OutputOnly", BuildEvent<OutputEvent>([](OutputEvent& e) { e.output = "hi"; }), R"({"output": "hi"})"},
        {"OutputEveryMember",
            BuildEvent<OutputEvent>([](OutputEvent& e) {
                e.output = "x";
                e.category = OutputCategory::STDERR;
                e.group = OutputGroup::START_COLLAPSED;
                // Zero is still written, so an engaged optional appears whatever its value.
                e.variablesReference = 0;
                // An empty Source is written as "source": null rather than left out.
                e.source = Source{};
                e.line = 1;
                e.column = 2;
                // The data value is copied into the message unchanged, as the nested object in the
                // expected text shows.
                e.data = Json{{"k", "v"}};
            }),
            R"({"output": "x", "category": "stderr", "group": "startCollapsed", "variablesReference": 0,
                "source": null, "line": 1, "column": 2, "data": {"k": "v"}})"},
        {"OutputNamelessCategoryAndGroupLeftOut",
            BuildEvent<OutputEvent>([](OutputEvent& e) {
                // When the category and group come from Nameless, both keys are left out. "output"
                // is still written, here as "".
                e.category = Nameless<OutputCategory>();
                e.group = Nameless<OutputGroup>();
            }),
            R"({"output": ""})"},
        {"BreakpointEmptySourceIsNull",
            BuildEvent<BreakpointEvent>([](BreakpointEvent& e) { e.body.breakpoint.source = Source{}; }),
            R"({"reason": "new", "breakpoint": {"verified": false, "source": null}})"},
        {"BreakpointEveryMember",
            BuildEvent<BreakpointEvent>([](BreakpointEvent& e) {
                // A new BreakpointEvent has reason NEW, which the other rows expect as "new".
                e.body.reason = EventReason::CHANGED;
                // The aggregate order is verified, id, message, source, line, column, endLine,
                // endColumn, instructionReference, offset, condition. The expected object lists
                // the keys in that order.
                e.body.breakpoint = {true, 5, "m", PathOnly("/a.c"), 7, 1, 8, 2, "0x40", 4, "i == 2"};
                e.body.dataBreakpoint = DataBreakpoint{"0x1000/4", DataBreakpointAccessType::WRITE, "c", "h"};
                // 4000000000 is above INT32_MAX (2147483647), so the expected 4000000000 checks
                // that the count is written without wrapping to a negative value.
                e.body.hitCount = 4000000000u;
                e.body.ignoreCount = 0;
                e.body.description = "d";
            }),
            R"({"reason": "changed",
                "breakpoint": {"verified": true, "id": 5, "message": "m", "source": {"path": "/a.c"}, "line": 7,
                    "column": 1, "endLine": 8, "endColumn": 2, "instructionReference": "0x40", "offset": 4,
                    "condition": "i == 2"},
                "dataBreakpoint": {"dataId": "0x1000/4", "accessType": "write", "condition": "c"},
                "hitCount": 4000000000, "ignoreCount": 0, "description": "d"})"},
        {"BreakpointNamelessAccessTypeLeftOut",
            BuildEvent<BreakpointEvent>([](BreakpointEvent& e) {
                // The Nameless access type and the two empty optionals are all left out, so only
                // "dataId" remains. The untouched breakpoint is written as {"verified": false}.
                e.body.dataBreakpoint = DataBreakpoint{"d", Nameless<DataBreakpointAccessType>(), {}, {}};
            }),
            R"({"reason": "new", "breakpoint": {"verified": false}, "dataBreakpoint": {"dataId": "d"}})"},
        {"Capabilities", BuildEvent<CapabilitiesEvent>(),
            R"({"capabilities": {"exceptionBreakpointFilters": [], "additionalModuleColumns": [],
                "supportedChecksumAlgorithms": [], "supportedTimeTravelRecordPointTypes": []}})"},
        {"Module",
            BuildEvent<ModuleEvent>([](ModuleEvent& e) {
                // ModuleNamelessReasonLeftOut shows that id 0 and name "" are still written when
                // unset, while a Nameless reason drops the "reason" key.
                e.reason = EventReason::NEW;
                e.module.id = 1;
                e.module.name = "a.out";
            }),
            R"({"reason": "new", "module": {"id": 1, "name": "a.out"}})"},
        {"ModuleNamelessReasonLeftOut", BuildEvent<ModuleEvent>([](ModuleEvent& e) { e.reason = Nameless<EventReason>(); }),
            R"({"module": {"id": 0, "name": ""}})"},
        {"LoadedSource",
            BuildEvent<LoadedSourceEvent>([](LoadedSourceEvent& e) {
                // A new LoadedSourceEvent is expected to write "changed" as its reason, and an
                // empty source is written as null.
                e.reason = EventReason::REMOVED;
                e.source = PathOnly("/b.c");
            }),
            R"({"reason": "removed", "source": {"path": "/b.c"}})"},
        {"LoadedSourceEmptySourceIsNull", BuildEvent<LoadedSourceEvent>(), R"({"reason": "changed", "source": null})"},
        {"ProcessEveryMember",
            BuildEvent<ProcessEvent>([](ProcessEvent& e) {
                // ProcessNamelessStartMethodLeftOut shows that "name" is always written, while a
                // Nameless start method is left out.
                e.name = "a.out";
                e.systemProcessId = 77;
                e.isLocalProcess = true;
                e.startMethod = ProcessStartMethod::ATTACH_FOR_SUSPENDED_LAUNCH;
                e.pointerSize = 64;
            }),
            R"({"name": "a.out", "systemProcessId": 77, "isLocalProcess": true,
                "startMethod": "attachForSuspendedLaunch", "pointerSize": 64})"},
        {"ProcessNamelessStartMethodLeftOut",
            BuildEvent<ProcessEvent>([](ProcessEvent& e) { e.startMethod = Nameless<ProcessStartMethod>(); }),
            R"({"name": ""})"},
        {"ProgressStart",
            BuildEvent<ProgressStartEvent>([](ProgressStartEvent& e) {
                e.progressId = "p";
                e.title = "Loading";
                e.requestId = 3;
                e.cancellable = false;
                e.message = "m";
                e.percentage = 50;
            }),
            R"({"progressId": "p", "title": "Loading", "requestId": 3, "cancellable": false, "message": "m",
                "percentage": 50})"},
        {"ProgressUpdate",
            BuildEvent<ProgressUpdateEvent>([](ProgressUpdateEvent& e) {
                e.progressId = "p";
                e.percentage = 75;
            }),
            R"({"progressId": "p", "percentage": 75})"},
        {"ProgressEnd",
            BuildEvent<ProgressEndEvent>([](ProgressEndEvent& e) {
                e.progressId = "p";
                e.message = "done";
            }),
            R"({"progressId": "p", "message": "done"})"},
        {"InvalidatedNothing", BuildEvent<InvalidatedEvent>(), nullptr},
        {"InvalidatedEmptyAreas",
            BuildEvent<InvalidatedEvent>([](InvalidatedEvent& e) { e.areas = std::vector<InvalidatedArea>{}; }),
            R"({"areas": []})"},
        {"InvalidatedEveryMember",
            BuildEvent<InvalidatedEvent>([](InvalidatedEvent& e) {
                // InvalidatedNothing has no body at all, whereas an engaged empty areas list gives
                // {"areas": []}. The areas are written by name in the order given.
                e.areas = {{InvalidatedArea::STACKS, InvalidatedArea::VARIABLES}};
                e.threadId = 1;
                e.stackFrameId = 1000;
            }),
            R"({"areas": ["stacks", "variables"], "threadId": 1, "stackFrameId": 1000})"},
    };
}

class EventWriterGolden : public testing::TestWithParam<EventRow> {
protected:
    // Init runs before every row, so each ToJson call follows an Init whatever order gtest runs
    // the rows in.
    void SetUp() override { EventManager::GetInstance().Init(); }
};

TEST_P(EventWriterGolden, WritesHeaderAndBody)
{
    std::unique_ptr<Event> event = GetParam().build();
    // The event name is read from the built event, so a row does not repeat it.
    Json expected = {{"seq", 21}, {"type", "event"}, {"event", event->event}};
    // With a nullptr body the expected message has no "body" key, so a writer that emits an empty
    // or null body fails the comparison.
    if (GetParam().body != nullptr) {
        expected["body"] = Json::parse(GetParam().body);
    }
    // The comparison is against an engaged optional, so ToJson returning nullopt fails just as a
    // wrong JSON value does.
    EXPECT_EQ(EventManager::GetInstance().ToJson(*event), std::optional<Json>(expected));
}

// Each row's label is used as its test name.
INSTANTIATE_TEST_SUITE_P(EventWriters, EventWriterGolden, testing::ValuesIn(EventRows()),
    [](const testing::TestParamInfo<EventRow>& info) { return info.param.label; });

}  // namespace
}  // namespace Dap::Protocol

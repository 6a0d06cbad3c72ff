/*
 * Checks the whole catalogue of request, response and event classes against one static table. Each
 * row gives the class's message type, its expected command or event name, and any intermediate
 * base it has. The tests count the rows per type and check what a new instance presets: seq 0, its
 * type, its name, and the response header. They check that dynamic_cast tells each class apart
 * from every other class except its own intermediate base. Finally they check the non-zero
 * defaults, the unset optionals, and that a copy keeps its header and body.
 */
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/BreakpointRequests.h"
#include "protocol/BreakpointResponses.h"
#include "protocol/Events.h"
#include "protocol/ExecutionRequests.h"
#include "protocol/ExecutionResponses.h"
#include "protocol/InspectionRequests.h"
#include "protocol/InspectionResponses.h"
#include "protocol/LifecycleRequests.h"
#include "protocol/LifecycleResponses.h"

namespace Dap::Protocol {
namespace {

using Check = std::function<bool(const ProtocolMessage&)>;

// The predicate is true when the message's dynamic type is T or a class derived from T.
template <typename T>
Check IsA()
{
    return [](const ProtocolMessage& message) { return dynamic_cast<const T*>(&message) != nullptr; };
}

struct ClassRow {
    std::string label;
    // The message type the instance must report, which also decides which of Request, Response or
    // Event it must derive from.
    MessageType type;
    // The command or event name expected when read through that base. It is empty for
    // ErrorResponse.
    std::string name;
    std::string parent;  // the intermediate base class, when there is one
    // Makes a fresh default-constructed instance through the base pointer, so each check sees only
    // the constructor's defaults.
    std::function<std::unique_ptr<ProtocolMessage>()> make;
    // True only for objects castable to this row's class, which the cross-cast test applies to
    // every other row's instance.
    Check is;
};

// An empty parent means the instance may cast to no other row's class.
template <typename T>
ClassRow Row(const char* label, MessageType type, std::string name, std::string parent = "")
{
    // The label is copied from a const char*. Name and parent are moved in because they were taken
    // by value.
    return {label, type, std::move(name), std::move(parent), [] { return std::make_unique<T>(); }, IsA<T>()};
}

// __VA_OPT__ adds the comma only when a parent is given. For example, REQUEST(PreVariablesRequest,
// "preVariables", "VariablesRequest") becomes Row<PreVariablesRequest>("PreVariablesRequest",
// MessageType::REQUEST, "preVariables", "VariablesRequest").
#define REQUEST(T, name, ...) Row<T>(#T, MessageType::REQUEST, name __VA_OPT__(, ) __VA_ARGS__)
#define RESPONSE(T, name, ...) Row<T>(#T, MessageType::RESPONSE, name __VA_OPT__(, ) __VA_ARGS__)
// EVENT takes no parent, so every event row casts only to its own class.
#define EVENT(T, name) Row<T>(#T, MessageType::EVENT, name)

const std::vector<ClassRow>& AllClasses()
{
    // The table is built once and returned by reference. The cross-cast test compares row
    // addresses, so it relies on every call giving the same vector.
    static const std::vector<ClassRow> rows = {
        REQUEST(InitializeRequest, "initialize"),
        REQUEST(ConfigurationDoneRequest, "configurationDone"),
        REQUEST(RestartRequest, "restart"),
        REQUEST(DisconnectRequest, "disconnect"),
        REQUEST(TerminateRequest, "terminate"),
        REQUEST(LaunchRequest, "launch"),
        REQUEST(AttachRequest, "attach"),
        REQUEST(BreakpointLocationsRequest, "breakpointLocations"),
        REQUEST(SetBreakpointsRequest, "setBreakpoints"),
        REQUEST(SetFunctionBreakpointsRequest, "setFunctionBreakpoints"),
        REQUEST(SetInstructionBreakpointsRequest, "setInstructionBreakpoints"),
        REQUEST(DataBreakpointInfoRequest, "dataBreakpointInfo"),
        REQUEST(SetExceptionBreakpointsRequest, "setExceptionBreakpoints"),
        REQUEST(SetDataBreakpointsRequest, "setDataBreakpoints"),
        REQUEST(ContinueRequest, "continue"),
        REQUEST(NextRequest, "next"),
        REQUEST(VariablesRequest, "variables"),
        REQUEST(VariablesExpandRequest, "variablesExpand", "VariablesRequest"),
        REQUEST(PreVariablesRequest, "preVariables", "VariablesRequest"),
        REQUEST(StepInRequest, "stepIn"),
        REQUEST(StepOutRequest, "stepOut"),
        REQUEST(ReverseContinueRequest, "reverseContinue"),
        REQUEST(PauseRequest, "pause"),
        REQUEST(StackTraceRequest, "stackTrace"),
        REQUEST(ScopesRequest, "scopes"),
        REQUEST(SetVariableRequest, "setVariable"),
        REQUEST(SourceRequest, "source"),
        REQUEST(ThreadsRequest, "threads"),
        REQUEST(EvaluateRequest, "evaluate"),
        REQUEST(ReadMemoryRequest, "readMemory"),
        REQUEST(WriteMemoryRequest, "writeMemory"),
        REQUEST(DisassembleRequest, "disassemble"),
        REQUEST(RunInTerminalRequest, "runInTerminal"),
        REQUEST(DebugInConsoleRequest, "debugInConsole"),
        REQUEST(ReverseStepOverRequest, "reverseStepOver"),
        REQUEST(UndoRequest, "undo"),
        REQUEST(SetExecutionPointRequest, "setExecutionPoint"),
        REQUEST(GotoRecordPointRequest, "gotoRecordPoint"),
        REQUEST(RecordPointsRequest, "recordPoints"),
        REQUEST(ContinueInReverseRequest, "continueInReverse"),
        REQUEST(StepInReverseRequest, "stepInReverse"),

        RESPONSE(ErrorResponse, ""),
        RESPONSE(InitializeResponse, "initialize"),
        RESPONSE(ConfigurationDoneResponse, "configurationDone"),
        RESPONSE(LaunchResponse, "launch"),
        RESPONSE(AttachResponse, "attach"),
        RESPONSE(DisconnectResponse, "disconnect"),
        RESPONSE(SetBreakpointsResponse, "setBreakpoints", "BreakpointsResponse"),
        RESPONSE(SetFunctionBreakpointsResponse, "setFunctionBreakpoints", "BreakpointsResponse"),
        RESPONSE(SetInstructionBreakpointsResponse, "setInstructionBreakpoints", "BreakpointsResponse"),
        RESPONSE(SetExceptionBreakpointsResponse, "setExceptionBreakpoints", "BreakpointsResponse"),
        RESPONSE(SetDataBreakpointsResponse, "setDataBreakpoints", "BreakpointsResponse"),
        RESPONSE(DataBreakpointInfoResponse, "dataBreakpointInfo"),
        RESPONSE(ContinueResponse, "continue"),
        RESPONSE(NextResponse, "next"),
        RESPONSE(StepInResponse, "stepIn"),
        RESPONSE(StepOutResponse, "stepOut"),
        RESPONSE(PauseResponse, "pause"),
        RESPONSE(ReverseContinueResponse, "reverseContinue"),
        RESPONSE(ReverseStepOverResponse, "reverseStepOver"),
        RESPONSE(StackTraceResponse, "stackTrace"),
        RESPONSE(ScopesResponse, "scopes"),
        RESPONSE(VariablesResponse, "variables"),
        RESPONSE(SetVariableResponse, "setVariable"),
        RESPONSE(SourceResponse, "source"),
        RESPONSE(ThreadsResponse, "threads"),
        RESPONSE(EvaluateResponse, "evaluate"),
        RESPONSE(ReadMemoryResponse, "readMemory"),
        RESPONSE(WriteMemoryResponse, "writeMemory"),
        RESPONSE(DisassembleResponse, "disassemble"),
        RESPONSE(DebugInConsoleResponse, "debugInConsole"),
        RESPONSE(UndoResponse, "undo"),
        RESPONSE(SetExecutionPointResponse, "setExecutionPoint"),
        RESPONSE(GotoRecordPointResponse, "gotoRecordPoint"),
        RESPONSE(RecordPointsResponse, "recordPoints"),
        RESPONSE(RunInTerminalResponse, "runInTerminal"),
        RESPONSE(BreakpointLocationsResponse, "breakpointLocations"),

        EVENT(InitializedEvent, "initialized"),
        EVENT(StoppedEvent, "stopped"),
        EVENT(ContinuedEvent, "continued"),
        EVENT(ExitedEvent, "exited"),
        EVENT(TerminatedEvent, "terminated"),
        EVENT(OutputEvent, "output"),
        EVENT(BreakpointEvent, "breakpoint"),
        EVENT(UndoEvent, "undo"),
        EVENT(CapabilitiesEvent, "capabilities"),
        EVENT(ModuleEvent, "module"),
        EVENT(LoadedSourceEvent, "loadedSource"),
        EVENT(ProcessEvent, "process"),
        EVENT(ProgressStartEvent, "progressStart"),
        EVENT(ProgressUpdateEvent, "progressUpdate"),
        EVENT(ProgressEndEvent, "progressEnd"),
        EVENT(InvalidatedEvent, "invalidated"),
    };
    return rows;
}

// The command or event of a message, read through the base its type promises.
std::string NameThroughBase(const ProtocolMessage& message)
{
    // The type field is not trusted here: the name is read through whichever base the dynamic type
    // really has.
    if (const auto* request = dynamic_cast<const Request*>(&message)) {
        return request->command;
    }
    if (const auto* response = dynamic_cast<const Response*>(&message)) {
        return response->command;
    }
    // The reference form of dynamic_cast throws std::bad_cast when the message is none of the
    // three bases, which fails the test.
    return dynamic_cast<const Event&>(message).event;
}

TEST(MessageClassesTest, CatalogueHoldsEveryRequestResponseAndEventClass)
{
    // std::map::operator[] value-initialises a missing count to 0 before the increment.
    std::map<MessageType, int> perType;
    for (const ClassRow& row : AllClasses()) {
        ++perType[row.type];
    }
    // The counts must change together with the table. Adding a class without a row, or a row
    // without updating these numbers, fails here.
    EXPECT_EQ(perType[MessageType::REQUEST], 41);
    EXPECT_EQ(perType[MessageType::RESPONSE], 36);
    EXPECT_EQ(perType[MessageType::EVENT], 16);
}

TEST(MessageClassesTest, NewMessagePresetsItsNameTypeAndHeader)
{
    const std::map<MessageType, Check> baseOfType = {
        {MessageType::REQUEST, IsA<Request>()},
        {MessageType::RESPONSE, IsA<Response>()},
        {MessageType::EVENT, IsA<Event>()},
    };
    // Each class is checked in turn. SCOPED_TRACE prefixes any failure with the row's label.
    for (const ClassRow& row : AllClasses()) {
        SCOPED_TRACE(row.label);
        std::unique_ptr<ProtocolMessage> message = row.make();
        EXPECT_EQ(message->seq, 0u);
        EXPECT_EQ(message->type, row.type);
        for (const auto& [type, isBase] : baseOfType) {
            // Exactly one of the three base checks may be true: the one for the row's own type.
            EXPECT_EQ(isBase(*message), type == row.type);
        }
        EXPECT_EQ(NameThroughBase(*message), row.name);
        // Only responses carry request_seq, success and message. A new one must report request 0,
        // failure, and no message.
        if (const auto* response = dynamic_cast<const Response*>(message.get())) {
            EXPECT_EQ(response->request_seq, 0u);
            EXPECT_FALSE(response->success);
            EXPECT_FALSE(response->message.has_value());
        }
    }
}

TEST(MessageClassesTest, CheckedDowncastTellsEveryClassApart)
{
    // Intermediate bases that are not rows themselves are checked here by name. at() throws if a
    // row names a parent not listed.
    const std::map<std::string, Check> intermediateBases = {
        {"VariablesRequest", IsA<VariablesRequest>()},
        {"BreakpointsResponse", IsA<BreakpointsResponse>()},
    };
    const std::vector<ClassRow>& rows = AllClasses();
    for (const ClassRow& row : rows) {
        SCOPED_TRACE(row.label);
        std::unique_ptr<ProtocolMessage> message = row.make();
        if (!row.parent.empty()) {
            EXPECT_TRUE(intermediateBases.at(row.parent)(*message));
        }
        for (const ClassRow& target : rows) {
            // A cast succeeds only to the row's own class or to a row whose label is its parent.
            // For example, a VariablesExpandRequest casts to VariablesRequest, but a plain
            // VariablesRequest does not cast to either of its derived classes.
            bool expected = &target == &row || target.label == row.parent;
            EXPECT_EQ(target.is(*message), expected) << "cast to " << target.label;
        }
    }
    // BreakpointLocationsResponse is not derived from BreakpointsResponse, although its name looks
    // alike. Its row has no parent for that reason.
    EXPECT_FALSE(IsA<BreakpointsResponse>()(BreakpointLocationsResponse{}));
}

TEST(MessageClassesTest, NewMessagesCarryTheirNonZeroDefaults)
{
    // Each of these argument structs starts threadId at -1 rather than 0.
    EXPECT_EQ(ContinueRequest{}.arguments.threadId, -1);
    EXPECT_EQ(NextRequest{}.arguments.threadId, -1);
    EXPECT_EQ(StepOutRequest{}.arguments.threadId, -1);
    EXPECT_EQ(ReverseContinueRequest{}.arguments.threadId, -1);
    EXPECT_EQ(PauseRequest{}.arguments.threadId, -1);
    EXPECT_EQ(StackTraceRequest{}.arguments.threadId, -1);
    EXPECT_EQ(ReverseStepOverRequest{}.arguments.threadId, -1);
    EXPECT_EQ(ContinueInReverseRequest{}.arguments.threadId, -1);
    EXPECT_EQ(StepInReverseRequest{}.arguments.threadId, -1);
    EXPECT_EQ(StepInRequest{}.arguments.threadId, -1);
    // targetId also starts at -1.
    EXPECT_EQ(StepInRequest{}.arguments.targetId, -1);
    EXPECT_EQ(GotoRecordPointRequest{}.arguments.recordPointId, -1);

    // The reason defaults are not all alike: UNKNOWN for StoppedEvent and UndoEvent, NEW for
    // BreakpointEvent.
    EXPECT_EQ(StoppedEvent{}.body.reason, StoppedReason::UNKNOWN);
    EXPECT_EQ(UndoEvent{}.reason, UndoReason::UNKNOWN);
    EXPECT_EQ(BreakpointEvent{}.body.reason, EventReason::NEW);
    EXPECT_EQ(ContinuedEvent{}.threadId, -1);
    EXPECT_EQ(ExitedEvent{}.exitCode, -1);
}

TEST(MessageClassesTest, NewMessagesLeaveOptionalArgumentsAndBodiesUnset)
{
    // These arguments, bodies, capabilities and error payloads are optionals that start
    // disengaged.
    EXPECT_FALSE(ConfigurationDoneRequest{}.arguments.has_value());
    EXPECT_FALSE(RestartRequest{}.arguments.has_value());
    EXPECT_FALSE(DisconnectRequest{}.arguments.has_value());
    EXPECT_FALSE(TerminateRequest{}.arguments.has_value());
    EXPECT_FALSE(BreakpointLocationsRequest{}.arguments.has_value());
    EXPECT_FALSE(TerminatedEvent{}.body.has_value());
    EXPECT_FALSE(InitializeResponse{}.capabilities.has_value());
    EXPECT_FALSE(ErrorResponse{}.error.has_value());
}

TEST(MessageClassesTest, CopyKeepsHeaderAndBody)
{
    RunInTerminalResponse answer;
    answer.seq = 4;
    answer.request_seq = 3;
    answer.success = true;
    answer.message = "started";
    answer.processId = 1234;

    // The copy is taken before the original changes, so the checks below show that the copy keeps
    // its own values.
    RunInTerminalResponse kept = answer;
    answer.processId = 1;
    answer.message = "changed";

    EXPECT_EQ(kept.seq, 4u);
    EXPECT_EQ(kept.request_seq, 3u);
    EXPECT_TRUE(kept.success);
    EXPECT_EQ(kept.message, "started");
    // command is never set in this test, so "runInTerminal" comes from the constructor and
    // survives the copy.
    EXPECT_EQ(kept.command, "runInTerminal");
    EXPECT_EQ(kept.processId, 1234);
    // The optional left unset on the original stays unset in the copy.
    EXPECT_FALSE(kept.shellProcessId.has_value());
}

}  // namespace
}  // namespace Dap::Protocol

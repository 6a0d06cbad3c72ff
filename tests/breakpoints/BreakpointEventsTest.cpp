/*
 * Checks how the LLDB event listener reports breakpoints and watchpoints made outside the client's
 * requests. Console commands must come out as breakpoint events and be recorded by their type,
 * while breakpoints made by requests are neither reported nor recorded a second time. Loaded
 * modules must go out together in one output event. Each test asks the fixture's recorder for the
 * next event that matches a predicate. Settle makes and deletes a probe breakpoint so that every
 * earlier announcement is known to be handled. The last tests feed description strings straight to
 * the listener's static parsers.
 */
#include "breakpoints/BreakpointFixture.h"
#include "common/CommonUtils.h"
#include "debugger/lldbapi/LLDBApiEventHandler.h"

namespace Dap::Test {
namespace {

using Protocol::BreakpointEvent;
using Protocol::EventReason;

class BreakpointEventsTest : public BreakpointFixture {
protected:
    // Watchpoint ids are a numbering of their own: the event of watchpoint 1 is not that of breakpoint 1.
    std::shared_ptr<const BreakpointEvent> NextBreakpointEvent(EventReason reason, int64_t id, bool watchpoint = false)
    {
        // An event matches only when its reason, its id and the presence of its data-breakpoint
        // part all agree with what was asked.
        return recorder->Take<BreakpointEvent>([reason, id, watchpoint](const BreakpointEvent& event) {
            return event.body.reason == reason && event.body.breakpoint.id == id &&
                event.body.dataBreakpoint.has_value() == watchpoint;
        });
    }

    void Settle();

    // Fails the test when the debugger cannot run the command at all, and also when LLDB runs it
    // and reports a failure; only the second case prints LLDB's output.
    void Command(const std::string& command)
    {
        std::string output;
        bool succeeded = false;
        ASSERT_TRUE(debugger->ExecCommand(command, output, succeeded));
        ASSERT_TRUE(succeeded) << command << ": " << output;
    }
};

TEST_F(BreakpointEventsTest, ConsoleSourceBreakpointIsReportedRecordedAndForgotten)
{
    Prepare();
    const int64_t line = LineOf("loop");
    Command("breakpoint set --file breakpoints.cpp --line " + std::to_string(line));
    // Index 0 is taken as the breakpoint this command made, because the test sets no other
    // breakpoint before it.
    const int64_t id = debugger->sbTarget.GetBreakpointAtIndex(0).GetID();
    auto added = NextBreakpointEvent(EventReason::NEW, id);
    ASSERT_TRUE(added);
    const Protocol::Breakpoint& reported = added->body.breakpoint;
    EXPECT_EQ(reported.message, "Breakpoint");
    EXPECT_TRUE(reported.verified);
    // LLDB announces a breakpoint before it resolves its location: the event may come first.
    if (reported.source->path != "??") {
        EXPECT_EQ(reported.source->path, DEBUGGEE_BREAKPOINTS_SOURCE);
        EXPECT_EQ(reported.source->name, "main");
        EXPECT_EQ(reported.line, line);
    } else {
        EXPECT_EQ(reported.line, -1);
    }
    // The listener records a console breakpoint under its type; GetBreakpointType takes the id as
    // an int.
    EXPECT_EQ(debugger->GetBreakpointType(static_cast<int>(id)), SOURCE_BREAKPOINT);

    Command("breakpoint delete " + std::to_string(id));
    auto removed = NextBreakpointEvent(EventReason::REMOVED, id);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->body.breakpoint.message, "Breakpoint");
    // Once the breakpoint is deleted, its id no longer maps to any type.
    EXPECT_EQ(debugger->GetBreakpointType(static_cast<int>(id)), UNKNOWN_BREAKPOINT);
}

TEST_F(BreakpointEventsTest, ConsoleFunctionBreakpointCarriesTheQuotedName)
{
    Prepare();
    Command("breakpoint set --name Square");
    const int64_t id = debugger->sbTarget.GetBreakpointAtIndex(0).GetID();
    auto added = NextBreakpointEvent(EventReason::NEW, id);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->body.breakpoint.message, "Function Breakpoint");
    // A function breakpoint reports the function's name as the name of its source.
    EXPECT_EQ(added->body.breakpoint.source->name, "Square");
    EXPECT_EQ(debugger->GetBreakpointType(static_cast<int>(id)), FUNCTION_BREAKPOINT);
    // Run starts the process through ConfigurationDone, so the console breakpoint alone must stop
    // it, and it must do so with the function-breakpoint reason.
    Run();
    auto stop = NextStop();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->body.reason, Protocol::StoppedReason::FUNCTION_BREAKPOINT);
}

// The listener handles LLDB's announcements in order: once it has told of a breakpoint that
// a console command made and deleted after them, it has handled every earlier one.
void BreakpointEventsTest::Settle()
{
    Command("breakpoint set --name Thrower");
    // The probe is the newest breakpoint of the target, so it is looked up at the last index
    // rather than at 0.
    const int64_t id = debugger->sbTarget.GetBreakpointAtIndex(debugger->sbTarget.GetNumBreakpoints() - 1).GetID();
    ASSERT_TRUE(NextBreakpointEvent(EventReason::NEW, id));
    Command("breakpoint delete " + std::to_string(id));
    ASSERT_TRUE(NextBreakpointEvent(EventReason::REMOVED, id));
    // A zero timeout only looks at events already recorded. Both of the probe's events have been
    // taken, so anything left over is an event about a breakpoint that a request made.
    EXPECT_FALSE(recorder->Take<BreakpointEvent>([](const BreakpointEvent&) { return true; }, std::chrono::milliseconds(0)))
        << "an event about a request's own breakpoint";
}

// The listener handles LLDB's announcements while the requests make and delete breakpoints:
// whatever moment it handles one at, the client hears nothing of what its requests did, and a
// request's breakpoint is never recorded a second time as one made outside the requests
// (under the name or path LLDB reports), neither while it exists nor after it was deleted.
TEST_F(BreakpointEventsTest, RequestBreakpointsAreNeitherReportedNorRecordedTwice)
{
    Prepare();
    // Repeating the requests varies the moment at which the listener handles each announcement
    // relative to them.
    constexpr int ROUNDS = 40;
    // Each of these two names must end up with exactly one recorded id, the one its request made.
    const std::set<std::string> functions = {"Square", "app\\Square"};
    for (int round = 0; round < ROUNDS; ++round) {
        auto request = std::make_unique<Protocol::SetFunctionBreakpointsRequest>();
        for (const std::string& name : functions) {
            request->arguments.breakpoints.push_back({.name = name});
        }
        ASSERT_TRUE(Succeeded(&LLDBApiDebugger::SetFunctionBreakpoints, std::move(request)));
        ASSERT_TRUE(SetBreakpointsAt({"loop", "end"}));
        auto exceptions = SetExceptionBreakpoints({"catch", "throw"});
        ASSERT_TRUE(exceptions && exceptions->success);
        Settle();
        // The recorded exception breakpoints must equal the ids in the response: no more and no
        // fewer.
        std::set<int> exceptionIds;
        for (const Protocol::Breakpoint& made : exceptions->breakpoints) {
            exceptionIds.insert(static_cast<int>(*made.id));
        }
        EXPECT_EQ(RecordedExceptionBreakpoints(), exceptionIds) << "round " << round;
        {
            // The listener writes these maps too, so they are only read under breakpointMapMutex.
            std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
            std::set<std::string> names;
            // The console's breakpoint leaves its emptied entry.
            for (const auto& [name, ids] : debugger->functionBreakpoints) {
                if (!ids.empty()) {
                    names.insert(name);
                    EXPECT_EQ(ids.size(), 1u) << name << ", round " << round;
                }
            }
            EXPECT_EQ(names, functions) << "round " << round;
            // All the source breakpoints are in one file, so there must be one path entry holding
            // two ids; a second entry would be the same breakpoint recorded under the path LLDB
            // reports.
            ASSERT_EQ(debugger->sourceBreakpoints.size(), 1u) << "round " << round;
            EXPECT_EQ(debugger->sourceBreakpoints.begin()->second.size(), 2u) << "round " << round;
        }
        // The deletions run while the listener is at the announcements of the breakpoints.
        ASSERT_TRUE(Succeeded(&LLDBApiDebugger::SetFunctionBreakpoints,
            std::make_unique<Protocol::SetFunctionBreakpointsRequest>()));
        ASSERT_TRUE(SetBreakpointsAt({}));
        ASSERT_TRUE(SetExceptionBreakpoints({}));
        // Settles again so that the announcements of the deletions are handled before anything is
        // checked.
        Settle();
        EXPECT_TRUE(RecordedExceptionBreakpoints().empty()) << "round " << round;
        // The lock is held until the end of the round, so it is released before the next round's
        // requests run.
        std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
        for (const auto& [name, ids] : debugger->functionBreakpoints) {
            EXPECT_TRUE(ids.empty()) << name << ", round " << round;
        }
        ASSERT_EQ(debugger->sourceBreakpoints.size(), 1u) << "round " << round;
        // The path entry stays in the map after its breakpoints are gone, but it must now be
        // empty.
        EXPECT_TRUE(debugger->sourceBreakpoints.begin()->second.empty()) << "round " << round;
        EXPECT_TRUE(debugger->clientBreakpoints.empty()) << "round " << round;
    }
}

TEST_F(BreakpointEventsTest, ConsoleWatchpointIsReportedAsDataBreakpoint)
{
    Prepare();
    // The stop after the loop puts point in scope, so its address can be read.
    SetBreakpointsAt({"after loop"});
    Run();
    ASSERT_TRUE(NextStop());
    lldb::SBValue x = TopFrame().GetValueForVariablePath("point.x");
    // Sets a read watchpoint on 4 bytes. The event must give the address as hexadecimal in
    // instructionReference and as "decimal address/4" in dataId.
    Command("watchpoint set expression -w read -s 4 -- &point.x");
    const int64_t id = debugger->sbTarget.GetWatchpointAtIndex(0).GetID();
    auto added = NextBreakpointEvent(EventReason::NEW, id, true);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->body.breakpoint.message, "Data Breakpoint");
    EXPECT_EQ(added->body.breakpoint.instructionReference, CommonUtils::ToHexString(x.GetLoadAddress(), 16, false));
    ASSERT_TRUE(added->body.dataBreakpoint);
    EXPECT_EQ(added->body.dataBreakpoint->dataId, std::to_string(x.GetLoadAddress()) + "/4");
    EXPECT_EQ(added->body.dataBreakpoint->accessType, Protocol::DataBreakpointAccessType::READ);
    {
        std::lock_guard<std::mutex> lock(debugger->dataBreakpointMutex);
        // The listener records the watchpoint under its id, cast to int.
        EXPECT_EQ(debugger->dataBreakpoints.count(static_cast<int>(id)), 1u);
    }
    // --force deletes every watchpoint without asking for confirmation.
    Command("watchpoint delete --force");
    ASSERT_TRUE(NextBreakpointEvent(EventReason::REMOVED, id, true));
    std::lock_guard<std::mutex> lock(debugger->dataBreakpointMutex);
    EXPECT_TRUE(debugger->dataBreakpoints.empty());
}

TEST_F(BreakpointEventsTest, LoadedModulesAreListedInOneOutputEvent)
{
    Prepare();
    SetBreakpointsAt({"end"});
    Run();
    // The output event naming libstdc++ is taken as the one listing the modules; every line in it
    // must follow the library-loaded layout checked below.
    auto output = recorder->Take<Protocol::OutputEvent>([](const Protocol::OutputEvent& event) {
        return event.output.find("libstdc++") != std::string::npos;
    });
    ASSERT_TRUE(output);
    EXPECT_EQ(output->category, Protocol::OutputCategory::CONSOLE);
    ASSERT_TRUE(output->output.ends_with("\n"));
    for (const std::string& line : CommonUtils::Split(output->output, "\n", false)) {
        EXPECT_TRUE(line.starts_with("library-loaded,target-name=\"")) << line;
        EXPECT_NE(line.find("\",host-name=\""), std::string::npos) << line;
        EXPECT_NE(line.find("\",loaded_addr=\"0x"), std::string::npos) << line;
        EXPECT_NE(line.find(",codeRange=\"0x"), std::string::npos) << line;
    }
}

struct ClassCase {
    const char* description;
    BreakpointType expected;
};

// The class follows the description text. "file" gives source, "name" gives function and "address"
// gives instruction. The exception wording, or the names of the C++ runtime's throw and catch
// functions, gives exception. A regex and an empty description are unknown.
TEST(BreakpointDescriptionTest, ClassOfADescription)
{
    const ClassCase cases[] = {
        {"1: file = '/src/a.cpp', line = 12, exact_match = 0, locations = 1", SOURCE_BREAKPOINT},
        {"2: name = 'Square', locations = 1", FUNCTION_BREAKPOINT},
        {"3: address = 0x0000000000401136, locations = 1", INSTRUCTION_BREAKPOINT},
        {"4: Exception breakpoint (catch: off throw: on) using: name = '__cxa_throw'", EXCEPTION_BREAKPOINT},
        {"6: names = {'__cxa_throw', '__cxa_rethrow'}, locations = 2", EXCEPTION_BREAKPOINT},
        {"7: name = '__cxa_begin_catch', locations = 1", EXCEPTION_BREAKPOINT},
        {"5: regex = 'Sq.*', locations = 1", UNKNOWN_BREAKPOINT},
        {"", UNKNOWN_BREAKPOINT},
    };
    for (const ClassCase& row : cases) {
        EXPECT_EQ(LLDBApiEventHandler::GetBreakpointClass(row.description), row.expected) << row.description;
    }
}

TEST(BreakpointDescriptionTest, AccessTypeOfAWatchpointDescription)
{
    using Protocol::DataBreakpointAccessType;
    // The access type is read from the text after "type = ": r is read, w and m are write, rw is
    // read-write, and any other letter is read-write. An empty type gives no value, and text after
    // a newline does not count.
    const std::pair<const char*, std::optional<DataBreakpointAccessType>> cases[] = {
        {"Watchpoint 1: addr = 0x7ffc size = 4 state = enabled type = r", DataBreakpointAccessType::READ},
        {"Watchpoint 1: addr = 0x7ffc size = 4 state = enabled type = w", DataBreakpointAccessType::WRITE},
        {"Watchpoint 1: addr = 0x7ffc size = 4 state = enabled type = m", DataBreakpointAccessType::WRITE},
        {"Watchpoint 1: addr = 0x7ffc size = 4 state = enabled type = rw", DataBreakpointAccessType::READ_WRITE},
        {"Watchpoint 1: addr = 0x7ffc size = 4 state = enabled type = r\n    declare @ 'a.c:2'",
            DataBreakpointAccessType::READ},
        {"Watchpoint 1: addr = 0x7ffc size = 4 state = enabled type = x", DataBreakpointAccessType::READ_WRITE},
        {"Watchpoint 1: addr = 0x7ffc size = 4 state = enabled type = ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [description, expected] : cases) {
        EXPECT_EQ(LLDBApiEventHandler::GetWatchpointAccessType(description), expected) << description;
    }
}

TEST(BreakpointDescriptionTest, TextBetweenMarkers)
{
    // Returns the text after the start marker up to the end marker, or up to the end of the text
    // when the end marker is missing. The result is empty when the start marker is absent or when
    // nothing lies between the markers.
    EXPECT_EQ(LLDBApiEventHandler::GetTextBetween("name = 'Square', x", "name = '", "'"), "Square");
    EXPECT_EQ(LLDBApiEventHandler::GetTextBetween("name = 'Square", "name = '", "'"), "Square");
    EXPECT_EQ(LLDBApiEventHandler::GetTextBetween("no marker", "name = '", "'"), "");
    EXPECT_EQ(LLDBApiEventHandler::GetTextBetween("name = ''", "name = '", "'"), "");
}

}  // namespace
}  // namespace Dap::Test

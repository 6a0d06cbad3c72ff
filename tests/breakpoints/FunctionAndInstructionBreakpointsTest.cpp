/*
 * Checks function and instruction breakpoints by sending requests through the fixture and then
 * reading the LLDB target and the debugger's breakpoint maps directly. Each test starts with
 * Prepare, and tests that need a stop call Run or Continue and wait with NextStop. Several tests
 * send a second request to show that entries sent again keep their LLDB breakpoint and id, changed
 * settings are applied in place, entries left out are deleted, and an empty list clears
 * everything. The maps are only read while breakpointMapMutex is held.
 */
#include <cinttypes>
#include <cstdio>

#include "breakpoints/BreakpointFixture.h"
#include "debugger/lldbapi/HitOnceBreakpoints.h"

namespace Dap::Test {
namespace {

using Protocol::StoppedReason;

class FunctionAndInstructionTest : public BreakpointFixture {
protected:
    // Builds the request from the given entries and hands it, with the debugger method to run, to
    // the fixture's Call, so the tests follow the same route as a client request; the tests check
    // for a null response before using it.
    std::unique_ptr<Protocol::SetFunctionBreakpointsResponse> SetFunctionBreakpoints(
        const std::vector<Protocol::FunctionBreakpoint>& breakpoints)
    {
        auto request = std::make_unique<Protocol::SetFunctionBreakpointsRequest>();
        request->arguments.breakpoints = breakpoints;
        return Call<Protocol::SetFunctionBreakpointsResponse>(&LLDBApiDebugger::SetFunctionBreakpoints,
            std::move(request));
    }

    std::unique_ptr<Protocol::SetInstructionBreakpointsResponse> SetInstructionBreakpoints(
        const std::vector<Protocol::InstructionBreakpoint>& breakpoints)
    {
        auto request = std::make_unique<Protocol::SetInstructionBreakpointsRequest>();
        request->arguments.breakpoints = breakpoints;
        return Call<Protocol::SetInstructionBreakpointsResponse>(&LLDBApiDebugger::SetInstructionBreakpoints,
            std::move(request));
    }

    static Protocol::FunctionBreakpoint Function(const std::string& name)
    {
        Protocol::FunctionBreakpoint breakpoint;
        breakpoint.name = name;
        return breakpoint;
    }

    // Turns a DAP id back into the LLDB breakpoint; once that breakpoint is deleted, the lookup
    // gives an invalid SBBreakpoint, which is how the tests show it is gone.
    lldb::SBBreakpoint ById(int64_t id) { return debugger->sbTarget.FindBreakpointByID(static_cast<lldb::break_id_t>(id)); }
};

TEST_F(FunctionAndInstructionTest, FunctionBreakpointStopsInTheFunctionWithItsReason)
{
    Prepare();
    auto response = SetFunctionBreakpoints({Function("Square")});
    ASSERT_TRUE(response);
    ASSERT_EQ(response->breakpoints.size(), 1u);
    EXPECT_TRUE(response->breakpoints[0].verified);
    EXPECT_EQ(response->breakpoints[0].source->name, "Square");
    EXPECT_FALSE(response->breakpoints[0].line.has_value());
    Run();
    auto stop = NextStop();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->body.reason, StoppedReason::FUNCTION_BREAKPOINT);
    EXPECT_EQ(stop->body.hitBreakpointIds, std::vector<int64_t>{*response->breakpoints[0].id});
    EXPECT_STREQ(TopFrame().GetFunctionName(), "Square(int)");
}

// LLDB gets "/" for "\\"; the answer and the record keep the name as sent.
TEST_F(FunctionAndInstructionTest, NameHitOnceAndHitConditionReachLLDB)
{
    Prepare();
    Protocol::FunctionBreakpoint oneShot = Function("app\\Square");
    oneShot.hitOnce = true;
    // A hit condition of 4 means the first 3 hits are ignored, so the ignore count checked below
    // is 3.
    oneShot.hitCondition = "4";
    // The two plain Square entries are not merged: each gets its own breakpoint, and both are
    // filed under one name in the map.
    auto response = SetFunctionBreakpoints({oneShot, Function("Square"), Function("Square")});
    ASSERT_TRUE(response);
    ASSERT_EQ(response->breakpoints.size(), 3u);
    EXPECT_EQ(response->breakpoints[0].source->name, "app\\Square");
    lldb::SBBreakpoint first = ById(*response->breakpoints[0].id);
    EXPECT_TRUE(HitOnceBreakpoints::StopsOnce(first));
    EXPECT_FALSE(HitOnceBreakpoints::StopsOnce(ById(*response->breakpoints[1].id)));
    EXPECT_EQ(first.GetIgnoreCount(), 3u);
    lldb::SBStream description;
    first.GetDescription(description);
    EXPECT_NE(std::string(description.GetData()).find("'app/Square'"), std::string::npos) << description.GetData();
    {
        // The braces release the lock before the next request is sent.
        std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
        EXPECT_EQ(debugger->functionBreakpoints["app\\Square"].size(), 1u);
        EXPECT_EQ(debugger->functionBreakpoints["Square"].size(), 2u);
    }
    // An empty list deletes every function breakpoint, duplicates included, and leaves the map
    // with no names.
    auto cleared = SetFunctionBreakpoints({});
    ASSERT_TRUE(cleared && cleared->success);
    EXPECT_TRUE(cleared->breakpoints.empty());
    for (const Protocol::Breakpoint& removed : response->breakpoints) {
        EXPECT_FALSE(ById(*removed.id).IsValid());
    }
    std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
    EXPECT_TRUE(debugger->functionBreakpoints.empty());
}

// The address comes from LLDB itself: the start of Square in the running process.
TEST_F(FunctionAndInstructionTest, InstructionBreakpointStopsAtTheReferencedAddress)
{
    Prepare();
    // A source breakpoint on the loop line stops the running process first, so Square's load
    // address can be read from the live target.
    auto source = SetBreakpointsAt({"loop"});
    Run();
    ASSERT_TRUE(NextStop());
    lldb::SBSymbolContextList functions = debugger->sbTarget.FindFunctions("Square");
    ASSERT_GT(functions.GetSize(), 0u);
    const lldb::addr_t address =
        functions.GetContextAtIndex(0).GetFunction().GetStartAddress().GetLoadAddress(debugger->sbTarget);
    // 32 chars hold "0x", up to 16 hex digits and the terminator with room to spare.
    char reference[32];
    std::snprintf(reference, sizeof(reference), "0x%" PRIx64, static_cast<uint64_t>(address));
    Protocol::InstructionBreakpoint withOffset{.instructionReference = reference, .offset = 8};
    auto response = SetInstructionBreakpoints({withOffset});
    ASSERT_TRUE(response);
    ASSERT_EQ(response->breakpoints.size(), 1u);
    EXPECT_TRUE(response->breakpoints[0].verified);
    // The reference comes back as the exact text that was sent.
    EXPECT_EQ(response->breakpoints[0].instructionReference, reference);
    EXPECT_EQ(ById(*response->breakpoints[0].id).GetLocationAtIndex(0).GetLoadAddress(), address);
    // Clearing the source breakpoints leaves the instruction breakpoint as the only one the
    // continue can stop at.
    SetBreakpointsAt({});
    Continue();
    auto stop = NextStop();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->body.reason, StoppedReason::INSTRUCTION_BREAKPOINT);
    EXPECT_EQ(stop->body.hitBreakpointIds, std::vector<int64_t>{*response->breakpoints[0].id});
    EXPECT_EQ(TopFrame().GetPC(), address);
}

TEST_F(FunctionAndInstructionTest, ReferenceThatIsNoAddressIsAnsweredUnverified)
{
    Prepare();
    // The first three are refused: 17 hex digits do not fit in 64 bits, 0x40z0 has a digit that is
    // not hex, and main is a name, not a number; 0x1000 is accepted and gets an id.
    auto response = SetInstructionBreakpoints({{.instructionReference = "0x1ffffffffffffffff"},
        {.instructionReference = "0x40z0"}, {.instructionReference = "main"}, {.instructionReference = "0x1000"}});
    // A bad reference fails only its own entry: the request still succeeds and answers one entry
    // per reference, in order.
    ASSERT_TRUE(response && response->success);
    ASSERT_EQ(response->breakpoints.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(response->breakpoints[i].verified);
        EXPECT_EQ(response->breakpoints[i].message, "Invalid instruction reference.");
        EXPECT_FALSE(response->breakpoints[i].id.has_value());
    }
    ASSERT_TRUE(response->breakpoints[3].id.has_value());
    {
        std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
        EXPECT_EQ(debugger->instructionBreakpoints.size(), 1u);
        // The map keys each instruction breakpoint by its id and keeps the reference string as it
        // was sent.
        EXPECT_EQ(debugger->instructionBreakpoints[static_cast<int>(*response->breakpoints[3].id)], "0x1000");
    }
    EXPECT_TRUE(SetInstructionBreakpoints({})->breakpoints.empty());
    EXPECT_FALSE(ById(*response->breakpoints[3].id).IsValid());
}

// A client sends all its function breakpoints again at each change: an entry sent again
// keeps its LLDB breakpoint and id, a changed condition or hit condition is changed in
// place (a hit condition counts the hits so far), and only the entries no longer sent go.
TEST_F(FunctionAndInstructionTest, FunctionEntriesSentAgainKeepTheirBreakpoints)
{
    Prepare();
    Protocol::FunctionBreakpoint square = Function("Square");
    // A hit condition of 5 gives an ignore count of 4.
    square.hitCondition = "5";
    auto first = SetFunctionBreakpoints({square});
    ASSERT_TRUE(first);
    const int64_t squareId = *first->breakpoints[0].id;
    EXPECT_EQ(ById(squareId).GetIgnoreCount(), 4u);
    square.condition = "value == 3";
    square.hitCondition = "3";
    // Thrower is new and listed first, so the kept Square breakpoint moves to index 1 of the
    // answer but keeps its id; its hit condition of 3 now sets the ignore count to 2.
    auto second = SetFunctionBreakpoints({Function("Thrower"), square});
    ASSERT_TRUE(second);
    EXPECT_EQ(*second->breakpoints[1].id, squareId);
    EXPECT_STREQ(ById(squareId).GetCondition(), "value == 3");
    EXPECT_EQ(ById(squareId).GetIgnoreCount(), 2u);
    // Dropping the condition clears it on the LLDB breakpoint, and leaving Thrower out of this
    // request deletes Thrower's breakpoint.
    square.condition.reset();
    auto third = SetFunctionBreakpoints({square});
    ASSERT_TRUE(third);
    EXPECT_EQ(*third->breakpoints[0].id, squareId);
    EXPECT_EQ(ById(squareId).GetCondition(), nullptr);
    EXPECT_FALSE(ById(*second->breakpoints[0].id).IsValid());
    std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
    // Only the Square name is left in the map.
    EXPECT_EQ(debugger->functionBreakpoints.size(), 1u);
}

// The same for instruction breakpoints: one address written two ways is one place.
TEST_F(FunctionAndInstructionTest, InstructionEntriesSentAgainKeepTheirBreakpoints)
{
    Prepare();
    auto first = SetInstructionBreakpoints({{.instructionReference = "0x1000"}, {.instructionReference = "0x2000"}});
    ASSERT_TRUE(first);
    // 0x0000000000001000 and 0x1000 are the same number, so this entry reuses the first breakpoint
    // and only takes the new condition; 0x2000 is not sent again and is deleted.
    auto second = SetInstructionBreakpoints({{.instructionReference = "0x0000000000001000", .condition = "1 == 2"}});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->breakpoints[0].id, first->breakpoints[0].id);
    // The answer echoes the reference in the form just sent, not the form stored first.
    EXPECT_EQ(second->breakpoints[0].instructionReference, "0x0000000000001000");
    EXPECT_STREQ(ById(*first->breakpoints[0].id).GetCondition(), "1 == 2");
    EXPECT_FALSE(ById(*first->breakpoints[1].id).IsValid());
    std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
    EXPECT_EQ(debugger->instructionBreakpoints.size(), 1u);
}

}  // namespace
}  // namespace Dap::Test

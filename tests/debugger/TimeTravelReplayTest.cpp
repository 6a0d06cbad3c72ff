// Moves of a replay through the work stacks, on record nodes made without a debuggee.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/TimeTravelDebugManager.h"
#include "protocol/InspectionResponses.h"

namespace {

using Dap::TimeTravelDebugManager;

// A stop by its reason name; a leading "-" marks a stop whose answers were never asked.
void Stop(TimeTravelDebugManager& manager, const std::string& stop)
{
    // A leading "-" is dropped before the reason name is looked up, so "-breakpoint" records a
    // breakpoint stop that gets no answer.
    const bool answered = stop.front() != '-';
    Dap::Protocol::StoppedEventBody body;
    body.reason = *Dap::Protocol::StoppedReasonNames.ValueOf(answered ? stop : stop.substr(1));
    manager.CreateRecordNode(body);
    // Only answered stops get a recorded "threads" answer. The cases show that unanswered stops
    // never reach the work stacks, so replay moves pass over them.
    if (answered) {
        manager.RecordResponse(Dap::Protocol::StackTraceArguments{}, "threads",
            std::make_shared<Dap::Protocol::ThreadsResponse>());
    }
}

// A move is a work-stack key, "goto N" or "undo off"; then where the replay stands.
struct Move {
    // The move text, as Apply reads it.
    std::string move;
    // The node id the replay must stand on after the move, or -1 when nothing is stacked.
    int32_t current;
    // What IsBoundaryReached must report right after this move.
    bool boundary = false;
    // The expected result of Apply. Only a goto can be refused.
    bool accepted = true;
};

struct ReplayCase {
    const char* name;
    std::vector<std::string> stops;
    std::vector<Move> moves;
};

// A goto returns JumpToRecordPoint's verdict. Every other move is taken as accepted, since
// SelectWorkStack and SetUndoMode return nothing here.
bool Apply(TimeTravelDebugManager& manager, const std::string& move)
{
    // rfind with position 0 matches only a "goto " prefix. substr(5) then keeps just the number,
    // which stoi parses, including "-1".
    if (move.rfind("goto ", 0) == 0) {
        return manager.JumpToRecordPoint(std::stoi(move.substr(5)));
    }
    // The cases show that leaving undo mode puts the replay back on the newest stop.
    if (move == "undo off") {
        manager.SetUndoMode(false);
        return true;
    }
    // Any other text is passed on as a work-stack key, such as "step" or "reverse breakpoint".
    manager.SelectWorkStack(move, false);
    return true;
}

class TimeTravelReplayTest : public testing::TestWithParam<ReplayCase> {};

TEST_P(TimeTravelReplayTest, MovesEndWhereTheHistorySays)
{
    // With no debuggee behind it, the record holds only the stops that Stop makes.
    TimeTravelDebugManager manager{nullptr};
    for (const std::string& stop : GetParam().stops) {
        Stop(manager, stop);
    }
    // Undo mode starts only after every stop is recorded. The moves then run in order, and each
    // one starts from where the previous one left the replay.
    manager.SetUndoMode(true);
    for (const Move& move : GetParam().moves) {
        // The same move text recurs within a case, so each failure is labelled with its move.
        SCOPED_TRACE(move.move);
        EXPECT_EQ(Apply(manager, move.move), move.accepted);
        EXPECT_EQ(manager.GetCurrentNodeId(), move.current);
        EXPECT_EQ(manager.IsBoundaryReached(), move.boundary);
    }
}

// In GotoValidAndInvalidIds the pause stop 3 is not a replay point, so "goto 3" lands on the
// neighbour on the side it comes from: 4 from 5, and 2 from 1. The unknown ids 99 and -1 are
// refused and move nothing.
INSTANTIATE_TEST_SUITE_P(Moves, TimeTravelReplayTest, testing::Values(
    ReplayCase{"StepBackAndForthToBothEnds", {"step", "step", "step"},
        {{"reverse step", 2}, {"reverse step", 1}, {"reverse step", 1, true}, {"step", 2}, {"step", 3},
            {"step", 3, true}}},
    ReplayCase{"ReverseContinueAtTheOldestStopMovesNothing", {"breakpoint", "step"},
        {{"reverse step", 1}, {"reverse breakpoint", 1, true}}},
    ReplayCase{"ReverseContinueTurnsBackToTheOnlyBreakpoint", {"step", "breakpoint", "step", "step"},
        {{"reverse breakpoint", 2}, {"reverse breakpoint", 2, true}}},
    ReplayCase{"ReverseContinueWithoutBreakpointsReturnsToTheNewest", {"step", "step", "step"},
        {{"reverse breakpoint", 3}}},
    ReplayCase{"ContinueStopsAtEveryBreakpointKind",
        {"breakpoint", "step", "function breakpoint", "exception", "instruction breakpoint", "data breakpoint"},
        {{"reverse breakpoint", 5}, {"reverse breakpoint", 3}, {"reverse breakpoint", 1}, {"breakpoint", 3},
            {"breakpoint", 5}, {"breakpoint", 6}, {"breakpoint", 6, true}}},
    ReplayCase{"AnExceptionIsAStepButNoBreakpoint", {"breakpoint", "exception", "step"},
        {{"reverse breakpoint", 1}, {"breakpoint", 1, true}, {"step", 2}, {"reverse step", 1}}},
    ReplayCase{"LeavingUndoModeReturnsToTheNewestStop", {"step", "step", "step"},
        {{"reverse step", 2}, {"reverse step", 1}, {"undo off", 3}, {"reverse step", 2}}},
    ReplayCase{"GotoValidAndInvalidIds", {"step", "breakpoint", "pause", "step", "step"},
        {{"goto 2", 2}, {"goto 5", 5}, {"goto 3", 4}, {"goto 4", 4}, {"goto 99", 4, false, false},
            {"goto -1", 4, false, false}, {"goto 1", 1}, {"goto 3", 2}}},
    ReplayCase{"GotoLandsOnItsTargetAcrossAnUnansweredStop", {"step", "step", "-breakpoint", "step"},
        {{"goto 2", 2}, {"goto 4", 4}}},
    ReplayCase{"AJumpNeverReportsTheBoundary", {"step", "step"},
        {{"goto 1", 1}, {"reverse step", 1, true}, {"goto 1", 1}}},
    ReplayCase{"NothingAnsweredNothingStacked", {"-step", "-breakpoint"},
        {{"reverse step", -1}, {"breakpoint", -1}, {"goto 1", -1, false, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The loop records one stop more than MAX_RECORD_NODES. The oldest stop leaves and the newest
// reuses id 1, so 1 is current while id 2 is the oldest kept stop.
TEST(TimeTravelReplayLimitTest, TenThousandNodesAreKeptAndIdsWrap)
{
    TimeTravelDebugManager manager{nullptr};
    for (size_t i = 0; i <= TimeTravelDebugManager::MAX_RECORD_NODES; ++i) {
        Stop(manager, "step");
    }
    EXPECT_EQ(manager.GetRecordNodes().size(), TimeTravelDebugManager::MAX_RECORD_NODES);
    EXPECT_EQ(manager.GetReverseStack().size(), TimeTravelDebugManager::MAX_RECORD_NODES);
    EXPECT_EQ(manager.GetCurrentNodeId(), 1);
    manager.SetUndoMode(true);
    // Id 2 is now the oldest stop, so a reverse step from it reaches the boundary.
    EXPECT_TRUE(manager.JumpToRecordPoint(2));
    EXPECT_EQ(manager.GetCurrentNodeId(), 2);
    manager.SelectWorkStack("reverse step", false);
    EXPECT_TRUE(manager.IsBoundaryReached());
    // Id 1 now names the newest stop, so the jump lands there.
    EXPECT_TRUE(manager.JumpToRecordPoint(1));
    EXPECT_EQ(manager.GetCurrentNodeId(), 1);
}

// The node that takes over an id is a stop of its own, even when the node that
// last had the id is still the newest on the stacks.
TEST(TimeTravelReplayLimitTest, ANewNodeWithAReusedIdIsStacked)
{
    // The first stop is answered and the rest are not. After MAX_RECORD_NODES stops, the
    // breakpoint wraps to id 1, the id of the answered first stop.
    TimeTravelDebugManager manager{nullptr};
    Stop(manager, "step");
    for (size_t i = 1; i < TimeTravelDebugManager::MAX_RECORD_NODES; ++i) {
        Stop(manager, "-step");
    }
    Stop(manager, "breakpoint");
    // Two entries: the reused id still adds the breakpoint as a new, newest stop.
    ASSERT_EQ(manager.GetReverseStack().size(), 2U);
    EXPECT_EQ(manager.GetReverseStack().back()->reasonName, "breakpoint");
    EXPECT_EQ(manager.GetCurrentNodeId(), 1);
}

}  // namespace

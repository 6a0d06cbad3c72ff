// Undo-mode answers from the record, the command classes, the record-point list,
// and a record shared by the listener thread and the message thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "debugger/TimeTravelDebugManager.h"
#include "protocol/InspectionResponses.h"

namespace {

using Dap::TimeTravelDebugManager;
using Dap::Protocol::StoppedReason;

// A stop body that carries only its reason.
Dap::Protocol::StoppedEventBody Body(StoppedReason reason)
{
    Dap::Protocol::StoppedEventBody body;
    body.reason = reason;
    return body;
}

// Answers are filed under these arguments, so an answer recorded for thread 1 is not found for
// thread 2.
Dap::Protocol::StackTraceArguments Thread(int64_t threadId)
{
    Dap::Protocol::StackTraceArguments arguments;
    arguments.threadId = threadId;
    return arguments;
}

// A successful answer with one frame. The frame id tells which stop the answer was recorded at.
std::shared_ptr<Dap::Protocol::Response> StackTraceAnswer(int64_t frameId)
{
    auto response = std::make_shared<Dap::Protocol::StackTraceResponse>();
    response->success = true;
    response->stackFrames.push_back({});
    response->stackFrames.back().id = frameId;
    return response;
}

// The reference dynamic_cast throws std::bad_cast on another response type, and at(0) throws on an
// empty frame list, so a wrong answer fails the test instead of being read blindly.
int64_t FirstFrameOf(const std::shared_ptr<Dap::Protocol::Response>& response)
{
    return dynamic_cast<const Dap::Protocol::StackTraceResponse&>(*response).stackFrames.at(0).id;
}

// Two breakpoint stops hold frames 100 and 200. Undo starts on the newest stop (200), and one
// reverse step reaches the first (100). Each answer carries the seq of the new request, 41 or 42.
TEST(TimeTravelUndoTest, DebugInfoIsAnsweredFromTheCurrentStopWithTheNewRequestSeq)
{
    TimeTravelDebugManager manager{nullptr};
    for (int64_t frameId : {100, 200}) {
        manager.CreateRecordNode(Body(StoppedReason::BREAKPOINT));
        manager.RecordResponse(Thread(1), "stackTrace", StackTraceAnswer(frameId));
    }
    manager.SetUndoMode(true);
    auto newest = manager.GetDebugInfoResponseInUndo(Thread(1), "stackTrace", 41);
    EXPECT_EQ(FirstFrameOf(newest), 200);
    EXPECT_EQ(newest->request_seq, 41U);
    manager.SelectWorkStack("reverse step", false);
    auto older = manager.GetDebugInfoResponseInUndo(Thread(1), "stackTrace", 42);
    EXPECT_EQ(FirstFrameOf(older), 100);
    EXPECT_EQ(older->request_seq, 42U);

    // A debug-info request that was never recorded gets a failed answer with an empty command, the
    // refusal text and the new seq. "evaluate" is no debug-info command, so it gets nullptr.
    auto other = manager.GetDebugInfoResponseInUndo(Thread(2), "stackTrace", 43);
    EXPECT_FALSE(other->success);
    EXPECT_EQ(other->command, "");
    EXPECT_EQ(other->message, "Information haven't been saved during debug process");
    EXPECT_EQ(other->request_seq, 43U);
    EXPECT_EQ(manager.GetDebugInfoResponseInUndo(Thread(1), "evaluate", 44), nullptr);
}

// With a stop that holds no answers, both debug-info commands still get the refusal answer, not
// nullptr.
TEST(TimeTravelUndoTest, NothingRecordedAnswersEveryDebugInfoRequestWithTheRefusal)
{
    TimeTravelDebugManager manager{nullptr};
    manager.CreateRecordNode(Body(StoppedReason::BREAKPOINT));
    manager.SetUndoMode(true);
    for (const char* command : {"threads", "stackTrace"}) {
        auto answer = manager.GetDebugInfoResponseInUndo(Thread(1), command, 7);
        EXPECT_EQ(answer->message, "Information haven't been saved during debug process");
    }
}

// The expected result of each of the four static classifiers for one command.
struct CommandClass {
    const char* command;
    bool debugInfo;
    bool allowed;
    bool undoEvent;
    bool reverse;
};

class TimeTravelCommandTest : public testing::TestWithParam<CommandClass> {};

// "Threads" with a capital letter matches no class, so the matching is case-sensitive.
TEST_P(TimeTravelCommandTest, ClassifiesByExactName)
{
    const CommandClass& row = GetParam();
    EXPECT_EQ(TimeTravelDebugManager::IsDebugInfoCommand(row.command), row.debugInfo);
    EXPECT_EQ(TimeTravelDebugManager::IsUndoAllowedCommand(row.command), row.allowed);
    EXPECT_EQ(TimeTravelDebugManager::IsUndoEventCommand(row.command), row.undoEvent);
    EXPECT_EQ(TimeTravelDebugManager::IsReverseCommand(row.command), row.reverse);
}

// In these rows no debug-info command is allowed in undo, every undo-event command is allowed, and
// every reverse command is an undo event. "evaluate" and "stepIn" fall in no class.
INSTANTIATE_TEST_SUITE_P(Commands, TimeTravelCommandTest, testing::Values(
    CommandClass{"threads", true, false, false, false}, CommandClass{"variables", true, false, false, false},
    CommandClass{"undo", false, true, false, false}, CommandClass{"recordPoints", false, true, false, false},
    CommandClass{"disassemble", false, true, false, false}, CommandClass{"disconnect", false, true, false, false},
    CommandClass{"next", false, true, true, false}, CommandClass{"continue", false, true, true, false},
    CommandClass{"gotoRecordPoint", false, true, true, false},
    CommandClass{"reverseStepOver", false, true, true, true}, CommandClass{"stepInReverse", false, true, true, true},
    CommandClass{"evaluate", false, false, false, false}, CommandClass{"stepIn", false, false, false, false},
    CommandClass{"Threads", false, false, false, false}));

// The pause stop, id 2, is left out of the list. The listed stops keep their record ids, 1 and 3,
// take their reason name as type, and take the timestamp of their node.
TEST(TimeTravelRecordPointsTest, ListsSupportedStopsOldestFirst)
{
    TimeTravelDebugManager manager{nullptr};
    for (StoppedReason reason : {StoppedReason::BREAKPOINT, StoppedReason::PAUSE, StoppedReason::STEP}) {
        manager.CreateRecordNode(Body(reason));
    }
    auto points = manager.GetRecordPoints();
    ASSERT_EQ(points.size(), 2U);
    EXPECT_EQ(points[0].id, 1);
    EXPECT_EQ(points[0].type, "breakpoint");
    EXPECT_EQ(points[0].dateTimeStamp, manager.GetRecordNodes()[0]->dateTimeStamp);
    EXPECT_EQ(points[1].id, 3);
    EXPECT_EQ(points[1].type, "step");
}

// The listener thread records stops while the message thread answers, lists and jumps.
TEST(TimeTravelSharedRecordTest, StopsAndReadsFromTwoThreadsKeepTheRecordWhole)
{
    // One thread records 3000 alternating stops while this thread keeps recording answers, jumping
    // and listing. Afterwards every stop must be present, in order and with ids 1 to 3000.
    TimeTravelDebugManager manager{nullptr};
    constexpr int stops = 3000;
    std::atomic<bool> done{false};
    std::thread listener([&] {
        for (int i = 0; i < stops; ++i) {
            manager.CreateRecordNode(Body(i % 2 ? StoppedReason::STEP : StoppedReason::BREAKPOINT));
        }
        done = true;
    });
    while (!done) {
        manager.RecordResponse(Thread(1), "stackTrace", StackTraceAnswer(1));
        // The result is ignored: stop 1 may not exist yet when the jump is tried.
        manager.JumpToRecordPoint(1);
        EXPECT_LE(manager.GetRecordPoints().size(), static_cast<size_t>(stops));
    }
    listener.join();
    auto nodes = manager.GetRecordNodes();
    ASSERT_EQ(nodes.size(), static_cast<size_t>(stops));
    for (int i = 0; i < stops; ++i) {
        EXPECT_EQ(nodes[i]->id, i + 1);
    }
}

}  // namespace

// The record of stops and the answers stored in it, without a debugger.
#include <gtest/gtest.h>

#include "debugger/TimeTravelDebugManager.h"
#include "protocol/ExecutionRequests.h"
#include "protocol/InspectionRequests.h"
#include "protocol/InspectionResponses.h"

namespace {

using Dap::RequestArgumentsContent;
using Dap::TimeTravelDebugManager;
using Dap::Protocol::StoppedReason;

Dap::Protocol::StoppedEventBody Stop(StoppedReason reason, int64_t threadId = 1)
{
    Dap::Protocol::StoppedEventBody body;
    body.reason = reason;
    body.threadId = threadId;
    body.allThreadsStopped = true;
    return body;
}

// Each call makes a distinct object, so pointer equality shows which recorded answer a lookup
// returns; the response type itself plays no part.
std::shared_ptr<Dap::Protocol::Response> Answer()
{
    return std::make_shared<Dap::Protocol::ThreadsResponse>();
}

// The start is optional so the tests can check that a missing start and a start of 0 are treated
// alike.
RequestArgumentsContent Variables(int64_t reference, std::optional<int64_t> start)
{
    Dap::Protocol::VariablesArguments arguments;
    arguments.variablesReference = reference;
    arguments.start = start;
    return arguments;
}

class TimeTravelDebugManagerTest : public testing::Test {
protected:
    // Built with no debugger; these tests use only the record of stops and the answers stored in
    // it.
    TimeTravelDebugManager manager{nullptr};
};

TEST_F(TimeTravelDebugManagerTest, EveryStopBecomesANodeWithItsBodyAndReasonName)
{
    manager.CreateRecordNode(Stop(StoppedReason::FUNCTION_BREAKPOINT, 4));
    manager.CreateRecordNode(Stop(StoppedReason::PAUSE));
    auto nodes = manager.GetRecordNodes();
    ASSERT_EQ(nodes.size(), 2U);
    EXPECT_EQ(nodes[0]->id, 1);
    EXPECT_EQ(nodes[0]->reasonName, "function breakpoint");
    EXPECT_EQ(nodes[0]->body, Stop(StoppedReason::FUNCTION_BREAKPOINT, 4));
    // Only the length of the timestamp is compared with a sample that has milliseconds, since its
    // value depends on the clock.
    EXPECT_EQ(nodes[0]->dateTimeStamp.size(), std::string("2024-03-05 09:07:02.045").size());
    EXPECT_EQ(nodes[1]->id, 2);
    EXPECT_EQ(nodes[1]->reasonName, "pause");
}

// With N the maximum, N+1 stops are created. Ids 1..N fill the record, then the next stop wraps to
// id 1 and pushes out the oldest node (id 1). The front is then id 2 and the back the new id 1.
TEST_F(TimeTravelDebugManagerTest, IdsWrapAfterTenThousandAndTheOldestNodeLeaves)
{
    for (size_t i = 0; i < TimeTravelDebugManager::MAX_RECORD_NODES + 1; ++i) {
        manager.CreateRecordNode(Stop(StoppedReason::STEP));
    }
    auto nodes = manager.GetRecordNodes();
    ASSERT_EQ(nodes.size(), TimeTravelDebugManager::MAX_RECORD_NODES);
    EXPECT_EQ(nodes.front()->id, 2);
    EXPECT_EQ(nodes.back()->id, 1);
}

// Only the newest node receives answers. Threads answers are keyed by command, stackTrace by
// (threadId, command), scopes by (frameId, command), and variables by (reference, start, command),
// with a missing start stored as 0.
TEST_F(TimeTravelDebugManagerTest, AnswersGoIntoTheNewestNodeByTheirKeys)
{
    manager.CreateRecordNode(Stop(StoppedReason::STEP));
    manager.CreateRecordNode(Stop(StoppedReason::BREAKPOINT));
    auto threads = Answer();
    auto stackTrace = Answer();
    auto scopes = Answer();
    auto variables = Answer();
    Dap::Protocol::StackTraceArguments trace;
    trace.threadId = 7;
    manager.RecordResponse(RequestArgumentsContent{}, "threads", threads);
    manager.RecordResponse(trace, "stackTrace", stackTrace);
    manager.RecordResponse(Dap::Protocol::ScopesArguments{.frameId = 1001}, "scopes", scopes);
    manager.RecordResponse(Variables(1002, std::nullopt), "variables", variables);
    auto nodes = manager.GetRecordNodes();
    const auto& newest = nodes.back();
    EXPECT_TRUE(nodes.front()->threadsResponses.empty());
    EXPECT_EQ(newest->threadsResponses.at("threads"), threads);
    EXPECT_EQ(newest->stackTraceResponses.at({7, "stackTrace"}), stackTrace);
    EXPECT_EQ(newest->scopesResponses.at({1001, "scopes"}), scopes);
    EXPECT_EQ(newest->variablesResponses.at({1002, 0, "variables"}), variables);
    EXPECT_EQ(TimeTravelDebugManager::GetStackTraceResponse(newest, trace), stackTrace);
}

// Start nullopt and start 0 both map to key (1000, 0, "variables"), so the second answer replaces
// the first. Start 10 makes a second key, giving a size of 2; a lookup without start returns
// `second`.
TEST_F(TimeTravelDebugManagerTest, VariablesWithoutStartAndWithStartZeroShareAKey)
{
    manager.CreateRecordNode(Stop(StoppedReason::STEP));
    auto first = Answer();
    auto second = Answer();
    auto paged = Answer();
    manager.RecordResponse(Variables(1000, std::nullopt), "variables", first);
    manager.RecordResponse(Variables(1000, 0), "variables", second);
    manager.RecordResponse(Variables(1000, 10), "variables", paged);
    auto node = manager.GetRecordNodes().back();
    EXPECT_EQ(node->variablesResponses.size(), 2U);
    EXPECT_EQ(TimeTravelDebugManager::GetVariablesResponse(node, Variables(1000, std::nullopt)), second);
    EXPECT_EQ(TimeTravelDebugManager::GetVariablesResponse(node, Variables(1000, 10)), paged);
}

// A threads answer sent before any stop has no node to go into, so the node made afterwards is
// still empty. The commands variablesExpand and evaluate are stored in no map and put nothing on
// the reverse stack.
TEST_F(TimeTravelDebugManagerTest, OtherCommandsAndAnswersBeforeAnyStopAreNotStored)
{
    manager.RecordResponse(RequestArgumentsContent{}, "threads", Answer());
    manager.CreateRecordNode(Stop(StoppedReason::STEP));
    manager.RecordResponse(RequestArgumentsContent{}, "variablesExpand", Answer());
    manager.RecordResponse(RequestArgumentsContent{}, "evaluate", Answer());
    auto node = manager.GetRecordNodes().back();
    EXPECT_TRUE(node->threadsResponses.empty());
    EXPECT_TRUE(node->variablesResponses.empty());
    EXPECT_TRUE(manager.GetReverseStack().empty());
}

// The pause node receives a threads answer yet stays off both stacks. The step node gets two
// answers but appears once. The reverse stack holds ids 2 and 3 in order, and the forward stack
// only id 3.
TEST_F(TimeTravelDebugManagerTest, ARecordPointEntersTheWorkStacksOnceAndAPauseNever)
{
    manager.CreateRecordNode(Stop(StoppedReason::PAUSE));
    manager.RecordResponse(RequestArgumentsContent{}, "threads", Answer());
    EXPECT_TRUE(manager.GetReverseStack().empty());
    manager.CreateRecordNode(Stop(StoppedReason::STEP));
    manager.RecordResponse(RequestArgumentsContent{}, "threads", Answer());
    manager.RecordResponse(RequestArgumentsContent{}, "threads", Answer());
    manager.CreateRecordNode(Stop(StoppedReason::BREAKPOINT));
    manager.RecordResponse(RequestArgumentsContent{}, "threads", Answer());
    auto reverse = manager.GetReverseStack();
    auto forward = manager.GetForwardStack();
    ASSERT_EQ(reverse.size(), 2U);
    EXPECT_EQ(reverse[0]->id, 2);
    EXPECT_EQ(reverse[1]->id, 3);
    ASSERT_EQ(forward.size(), 1U);
    EXPECT_EQ(forward[0]->id, 3);
}

// The variant's index shows the kind of key. Index 0 holds whole stackTrace arguments, including
// levels; index 1 holds scopes and index 2 variables. A variablesExpand request maps to index 0
// with threadId -1, and a threads request to default stackTrace arguments.
TEST(RequestArgumentsContentTest, TakesTheKeyArgumentsOfTheInspectionRequests)
{
    Dap::Protocol::StackTraceRequest stackTrace;
    stackTrace.arguments.threadId = 3;
    stackTrace.arguments.levels = 20;
    Dap::Protocol::ScopesRequest scopes;
    scopes.arguments.frameId = 1005;
    Dap::Protocol::VariablesRequest variables;
    variables.arguments.variablesReference = 1006;
    variables.arguments.start = 4;
    Dap::Protocol::VariablesExpandRequest expand;
    expand.arguments.variablesReference = 1007;
    EXPECT_EQ(std::get<0>(TimeTravelDebugManager::BuildRequestArgumentsContent(stackTrace)), stackTrace.arguments);
    EXPECT_EQ(std::get<1>(TimeTravelDebugManager::BuildRequestArgumentsContent(scopes)).frameId, 1005);
    EXPECT_EQ(std::get<2>(TimeTravelDebugManager::BuildRequestArgumentsContent(variables)), variables.arguments);
    EXPECT_EQ(std::get<0>(TimeTravelDebugManager::BuildRequestArgumentsContent(expand)).threadId, -1);
    EXPECT_EQ(std::get<0>(TimeTravelDebugManager::BuildRequestArgumentsContent(Dap::Protocol::ThreadsRequest{})),
        Dap::Protocol::StackTraceArguments{});
}

}  // namespace

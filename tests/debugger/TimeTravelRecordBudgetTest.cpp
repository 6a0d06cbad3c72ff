// The record's budget of bytes, on record nodes made without a debuggee: which stops
// and answers stay, measured in answers of one size.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "debugger/AnswerFootprint.h"
#include "debugger/TimeTravelDebugManager.h"
#include "protocol/InspectionResponses.h"

namespace {

using Dap::TimeTravelDebugManager;
using Answer = std::shared_ptr<Dap::Protocol::Response>;

Answer ElementsAnswer(int count)
{
    auto answer = std::make_shared<Dap::Protocol::VariablesResponse>();
    answer->variables.resize(static_cast<size_t>(count));
    return answer;
}

// The size that the cases count in.
size_t UnitBytes()
{
    return Dap::AnswerFootprint(*ElementsAnswer(100));
}

Dap::RequestArgumentsContent ReferenceArguments(int64_t reference)
{
    Dap::Protocol::VariablesArguments arguments;
    arguments.variablesReference = reference;
    return arguments;
}

// "stop" is a step stop; "vN" answers variables reference N with one unit, "sN" with a
// tenth of a unit.
void ApplyToRecord(TimeTravelDebugManager& manager, const std::string& action)
{
    if (action == "stop") {
        Dap::Protocol::StoppedEventBody body;
        body.reason = Dap::Protocol::StoppedReason::STEP;
        manager.CreateRecordNode(body);
        return;
    }
    const int64_t reference = std::stoll(action.substr(1));
    manager.RecordResponse(ReferenceArguments(reference), "variables", ElementsAnswer(action[0] == 'v' ? 100 : 10));
}

// What the answers still kept in the record hold.
size_t HeldByTheRecord(const TimeTravelDebugManager& manager)
{
    size_t bytes = 0;
    for (const auto& node : manager.GetRecordNodes()) {
        for (const auto& [key, answer] : node->variablesResponses) {
            bytes += answer ? Dap::AnswerFootprint(*answer) : 0;
        }
    }
    return bytes;
}

struct BudgetCase {
    const char* name;
    double budgetInUnits;
    std::vector<std::string> actions;
    std::vector<int32_t> keptIds;
    std::vector<int64_t> replayedByTheNewest;  // variables references
};

class TimeTravelRecordBudgetTest : public testing::TestWithParam<BudgetCase> {};

TEST_P(TimeTravelRecordBudgetTest, KeepsTheNewestStopsThatFit)
{
    const BudgetCase& c = GetParam();
    TimeTravelDebugManager manager{nullptr, static_cast<size_t>(c.budgetInUnits * static_cast<double>(UnitBytes()))};
    for (const std::string& action : c.actions) {
        ApplyToRecord(manager, action);
    }
    std::vector<int32_t> ids;
    for (const auto& node : manager.GetRecordNodes()) {
        ids.push_back(node->id);
    }
    EXPECT_EQ(ids, c.keptIds);
    std::vector<int32_t> stacked;
    for (const auto& node : manager.GetReverseStack()) {
        stacked.push_back(node->id);
    }
    EXPECT_EQ(stacked, std::vector<int32_t>(c.keptIds.end() - static_cast<std::ptrdiff_t>(stacked.size()),
        c.keptIds.end())) << "the replay goes back to a stop that left the record";
    std::vector<int64_t> replayed;
    for (int64_t reference = 1; reference <= 9; ++reference) {
        if (TimeTravelDebugManager::GetVariablesResponse(manager.GetRecordNodes().back(), ReferenceArguments(reference))) {
            replayed.push_back(reference);
        }
    }
    EXPECT_EQ(replayed, c.replayedByTheNewest);
    EXPECT_EQ(manager.KeptBytes(), HeldByTheRecord(manager));
    EXPECT_LE(manager.KeptBytes(), manager.RecordBudget());
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeTravelRecordBudgetTest, testing::Values(
    // Stop 1 leaves first; stop 2, never asked about, leaves with the next asked one.
    BudgetCase{"OldestAskedStopsLeaveWithTheOlderOnes", 4.5,
        {"stop", "v1", "stop", "stop", "v1", "stop", "v1", "stop", "v1", "stop", "v1", "stop", "v1"},
        {4, 5, 6, 7}, {1}},
    BudgetCase{"AnAnswerAskedAgainCountsOnce", 4.5,
        {"stop", "v1", "stop", "v1", "v1", "v1", "v1", "v1"}, {1, 2}, {1}},
    BudgetCase{"AnAnswerBeyondAQuarterOfTheBudgetIsNotKept", 3.5, {"stop", "s2", "v1", "s3"}, {1}, {2, 3}},
    BudgetCase{"ItReplacesWhatItsQuestionKeptBefore", 3.5, {"stop", "s1", "v1"}, {1}, {}},
    BudgetCase{"AStopHoldsNoMoreThanTheBudget", 4.5,
        {"stop", "v1", "stop", "v1", "v2", "v3", "v4", "v5", "s6"}, {2}, {1, 2, 3, 4, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

// A jump outside undo mode can leave the oldest stop current; when it leaves the record,
// the next newer stop becomes current and the replay goes on from there.
TEST(TimeTravelRecordBudgetEdgeTest, TheCurrentStopLeavingMakesTheNextOneCurrent)
{
    TimeTravelDebugManager manager{nullptr, 4 * UnitBytes() + UnitBytes() / 2};
    for (const char* action : {"stop", "v1", "stop", "v1", "stop", "v1"}) {
        ApplyToRecord(manager, action);
    }
    ASSERT_TRUE(manager.JumpToRecordPoint(1));
    ASSERT_EQ(manager.GetCurrentNodeId(), 1);
    Dap::Protocol::StoppedEventBody pause;
    pause.reason = Dap::Protocol::StoppedReason::PAUSE;
    for (int i = 0; i < 2; ++i) {
        manager.CreateRecordNode(pause);
        ApplyToRecord(manager, "v1");
    }
    EXPECT_EQ(manager.GetRecordNodes().front()->id, 2);
    EXPECT_EQ(manager.GetCurrentNodeId(), 2);
    EXPECT_EQ(manager.GetReverseStack().back(), manager.GetForwardStack().back());
    manager.SetUndoMode(true);
    manager.SelectWorkStack("reverse step", false);
    EXPECT_EQ(manager.GetCurrentNodeId(), 2);
    EXPECT_TRUE(manager.IsBoundaryReached());
    manager.SelectWorkStack("step", false);
    EXPECT_EQ(manager.GetCurrentNodeId(), 3);
}

}  // namespace

// One numbering for every response and event of a debugger: 1 to 1000000 and round
// again, with no number handed out twice when several threads send at once.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "debugger/Debugger.h"
#include "debugger/DebuggerSettings.h"

namespace {

class BareDebugger : public Dap::Debugger {
public:
    int OnDapRequest(std::unique_ptr<Dap::Protocol::Request>) override { return -1; }
    void Start() override {}
    void Stop() override {}
    void SetCounter(uint32_t value) { seqCounter = value; }
};

TEST(DebuggerSeqTest, StartsAtOneAndWrapsAfterAMillion)
{
    BareDebugger debugger;
    EXPECT_EQ(debugger.NextSeq(), 1U);
    EXPECT_EQ(debugger.NextSeq(), 2U);
    debugger.SetCounter(999999);
    EXPECT_EQ(debugger.NextSeq(), 1000000U);
    EXPECT_EQ(debugger.NextSeq(), 1U);
    // A counter beyond the range (never set by the debugger itself) still lands in it.
    debugger.SetCounter(4294967295U);
    EXPECT_EQ(debugger.NextSeq(), 967296U);
}

TEST(DebuggerSeqTest, ThreadsDrawingAtOnceGetDistinctConsecutiveNumbers)
{
    constexpr int THREADS = 8;
    constexpr int EACH = 20000;
    BareDebugger debugger;
    debugger.SetCounter(1000000 - THREADS * EACH / 2);
    std::vector<std::vector<uint32_t>> drawn(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&debugger, &drawn, t] {
            for (int i = 0; i < EACH; ++i) {
                drawn[t].push_back(debugger.NextSeq());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<uint32_t> all;
    for (const auto& numbers : drawn) {
        all.insert(numbers.begin(), numbers.end());
    }
    // Half of the numbers before the wrap, half after it: 920001..1000000 and 1..80000.
    ASSERT_EQ(all.size(), static_cast<size_t>(THREADS * EACH));
    EXPECT_EQ(*all.begin(), 1U);
    EXPECT_EQ(*all.rbegin(), 1000000U);
    EXPECT_EQ(all.count(THREADS * EACH / 2), 1U);
    EXPECT_EQ(all.count(THREADS * EACH / 2 + 1), 0U);
}

TEST(DebuggerStateTest, NewDebuggerHoldsTheDefaults)
{
    BareDebugger debugger;
    EXPECT_EQ(debugger.debuggeeState, Dap::Debugger::DEBUGGEE_NOT_RUNNING);
    EXPECT_EQ(debugger.adapterLanguage, 0);
    EXPECT_FALSE(debugger.initialized);
    auto stored = debugger.GetRunInTerminalResponse();
    EXPECT_EQ(stored.command, "runInTerminal");
    EXPECT_FALSE(stored.success);
    Dap::DebuggerSettings settings;
    EXPECT_TRUE(settings.linesStartAt1);
    EXPECT_TRUE(settings.externalConsole);
    EXPECT_EQ(settings.steppingMode, Dap::DebuggerSettings::STEP_BY_LINE_ENTRY);
}

}  // namespace

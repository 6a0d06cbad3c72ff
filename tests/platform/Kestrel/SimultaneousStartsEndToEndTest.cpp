// Many launchers started at the same moment, as a file manager does when several
// files are opened at once. Each race is run for several rounds: one round opens a
// window of a few milliseconds in which every start does its election or hand-over.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "Installation.h"

namespace {

using namespace KestrelTest;
using Strings = std::vector<std::string>;

constexpr int kStartsAtOnce = 8;

// One start of a round: its own arguments and the answer it asks the processor for.
struct RaceStart {
    std::string name;
    int result;
};

std::vector<RaceStart> RoundStarts(int round)
{
    std::vector<RaceStart> starts;
    for (int i = 0; i < kStartsAtOnce; ++i) {
        starts.push_back({"round" + std::to_string(round) + "-start" + std::to_string(i),
                          1 + round * kStartsAtOnce + i});
    }
    return starts;
}

Strings HandOverArgs(const RaceStart& start)
{
    return {"--result=" + std::to_string(start.result), start.name};
}

// How often each start's name reached the processor.
int TimesForwarded(const std::vector<Strings>& calls, const std::string& name)
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Strings& call) {
        return std::find(call.begin(), call.end(), "arg=" + name) != call.end();
    }));
}

class SimultaneousStartsTest : public Installation {
protected:
    void SetUp() override { Install(); }
};

TEST_F(SimultaneousStartsTest, LaterStartsAtOnceEachGetTheirOwnAnswer)
{
    // The first round already fails when two starts can draw the same id or when a
    // request can be written over another that waits; ten rounds make 80 hand-overs
    // that contend for the one request area.
    constexpr int kRounds = 10;
    const Child instance = StartRunningInstance({"--wait-for-stop"});

    for (int round = 0; round < kRounds; ++round) {
        const std::vector<RaceStart> starts = RoundStarts(round);
        std::vector<Strings> argLists;
        std::transform(starts.begin(), starts.end(), std::back_inserter(argLists), HandOverArgs);
        const std::vector<Child> children = StartLaunchersAtOnce(argLists);
        for (std::size_t i = 0; i < children.size(); ++i) {
            const ChildEnd end = Wait(children[i], kLauncherTimeoutMs);
            ASSERT_TRUE(end.exited) << starts[i].name;
            EXPECT_EQ(end.exitCode, starts[i].result) << starts[i].name << "\n" << end.err;
        }
        const std::vector<Strings> calls = ForwardedCalls();
        for (const RaceStart& start : starts) {
            EXPECT_EQ(TimesForwarded(calls, start.name), 1) << start.name;
        }
        ASSERT_FALSE(HasFailure()) << "round " << round;
    }
    EXPECT_EQ(ForwardedCalls().size(), std::size_t{kRounds * kStartsAtOnce});
    // None of them ran an IDE of its own.
    EXPECT_EQ(RecordedArgs(), (Strings{"--wait-for-stop"}));
    StopRunningInstance(instance);
}

TEST_F(SimultaneousStartsTest, StartsThatGiveUpUnderLoadLeftTheirCommandLinesUnprocessed)
{
    // A processor of 500 ms a line serves about 24 of 32 starts within the six
    // attempts of 2 s; the others end with 116. A start whose command line is
    // taken late in its last attempt must wait for the answer, not end with 116.
    constexpr int kStarts = 32;
    const Child instance = StartRunningInstance({"--wait-for-stop"});
    std::vector<Strings> argLists;
    for (int i = 0; i < kStarts; ++i) {
        argLists.push_back({"--delay=500", "--result=" + std::to_string(1 + i), "start" + std::to_string(i)});
    }
    const std::vector<Child> children = StartLaunchersAtOnce(argLists);
    std::vector<ChildEnd> ends;
    for (const Child& child : children) {
        ends.push_back(Wait(child, kLauncherTimeoutMs));
    }

    const std::vector<Strings> calls = ForwardedCalls();
    int answered = 0;
    for (int i = 0; i < kStarts; ++i) {
        const std::string name = "start" + std::to_string(i);
        ASSERT_TRUE(ends[i].exited) << name;
        if (ends[i].exitCode == 116) {
            EXPECT_EQ(ends[i].err, "Error: Error For an instance already exists.\n");
            EXPECT_EQ(TimesForwarded(calls, name), 0) << name << " ended with 116 although it was processed";
        } else {
            EXPECT_EQ(ends[i].exitCode, 1 + i) << name << "\n" << ends[i].err;
            EXPECT_EQ(TimesForwarded(calls, name), 1) << name;
            ++answered;
        }
    }
    EXPECT_GT(answered, 0);
    StopRunningInstance(instance);
}

TEST_F(SimultaneousStartsTest, FirstStartsAtOnceRunOneIdeAndHandOverToIt)
{
    // Each round starts a JVM. The narrow window of the election itself is hit far
    // more often by the forked electors of InstanceElectionTest.
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        std::filesystem::remove(record_);
        std::filesystem::remove(forwarded_);
        const std::vector<RaceStart> starts = RoundStarts(round);
        std::vector<Strings> argLists;
        for (const RaceStart& start : starts) {
            Strings args = HandOverArgs(start);
            args.insert(args.begin(), "--wait-for-stop");
            argLists.push_back(args);
        }
        const std::vector<Child> children = StartLaunchersAtOnce(argLists);
        ASSERT_TRUE(WaitForFile(record_, kLauncherTimeoutMs)) << "round " << round;

        // The start whose main class runs is the instance; every other one hands over.
        const Strings recorded = RecordedArgs();
        const auto first = std::find_if(starts.begin(), starts.end(), [&](const RaceStart& start) {
            return std::find(recorded.begin(), recorded.end(), start.name) != recorded.end();
        });
        ASSERT_NE(first, starts.end()) << "round " << round;
        const std::size_t firstIndex = static_cast<std::size_t>(first - starts.begin());
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (i == firstIndex) {
                continue;
            }
            const ChildEnd end = Wait(children[i], kLauncherTimeoutMs);
            ASSERT_TRUE(end.exited) << starts[i].name;
            EXPECT_EQ(end.exitCode, starts[i].result) << starts[i].name << "\n" << end.err;
        }
        const std::vector<Strings> calls = ForwardedCalls();
        for (std::size_t i = 0; i < starts.size(); ++i) {
            EXPECT_EQ(TimesForwarded(calls, starts[i].name), i == firstIndex ? 0 : 1) << starts[i].name;
        }
        StopRunningInstance(children[firstIndex]);
        ASSERT_FALSE(HasFailure()) << "round " << round;
    }
}

}  // namespace

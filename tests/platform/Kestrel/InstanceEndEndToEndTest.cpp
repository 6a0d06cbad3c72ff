// The running IDE ends while later starts wait to hand their command lines over to
// it: one of them must become the new IDE and serve the others.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

#include "Installation.h"

namespace {

using namespace KestrelTest;
using Strings = std::vector<std::string>;
using std::chrono::milliseconds;

// A later start: an argument that names it and the answer it asks the processor for.
struct NamedStart {
    std::string name;
    int result = 0;
    Child child;
};

bool IsRunning(const Child& child)
{
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

class InstanceEndTest : public Installation {
protected:
    void SetUp() override { Install(); }

    // The first instance; its main class returns once oldStop_ exists.
    Child StartOldInstance()
    {
        std::filesystem::remove(record_);
        const Child old = StartLauncher({"--wait-for-stop"}, StoppedBy(oldStop_));
        EXPECT_TRUE(WaitForFile(record_, kLauncherTimeoutMs)) << ReadFile(old.errPath);
        std::filesystem::remove(record_);
        return old;
    }

    // A later start that stays up until newStop_ exists should it become the IDE.
    NamedStart StartNamed(const std::string& name, int result, const Strings& extra = {})
    {
        Strings args{"--wait-for-stop", "--result=" + std::to_string(result), name};
        args.insert(args.end(), extra.begin(), extra.end());
        return {name, result, StartLauncher(args, StoppedBy(newStop_))};
    }

    // Exactly one of the starts runs the new IDE; every other one ends with its own
    // answer. The new IDE, or null.
    const NamedStart* NewIde(const std::vector<NamedStart>& starts)
    {
        const auto deadline = std::chrono::steady_clock::now() + milliseconds(kLauncherTimeoutMs);
        while (!std::filesystem::exists(record_) && std::chrono::steady_clock::now() < deadline &&
               std::any_of(starts.begin(), starts.end(), [](const NamedStart& start) { return IsRunning(start.child); })) {
            std::this_thread::sleep_for(milliseconds(20));
        }
        const Strings recorded = RecordedArgs();
        const NamedStart* ide = nullptr;
        for (const NamedStart& start : starts) {
            if (std::find(recorded.begin(), recorded.end(), start.name) != recorded.end()) {
                ide = &start;
                continue;
            }
            const ChildEnd end = Wait(start.child, kLauncherTimeoutMs);
            EXPECT_TRUE(end.exited) << start.name << " still ran: a second IDE";
            EXPECT_EQ(end.exitCode, start.result) << start.name << "\n" << end.err;
        }
        EXPECT_NE(ide, nullptr) << "no new IDE came up";
        return ide;
    }

    void StopNewIde(const NamedStart& ide)
    {
        Touch(newStop_);
        const ChildEnd end = Wait(ide.child, kLauncherTimeoutMs);
        EXPECT_TRUE(end.exited) << end.err;
        EXPECT_EQ(end.exitCode, 0) << end.err;
    }

    // The IDEs that processed the start's command line, in order: the process ids of
    // those whose processor received it, then the new IDE's when it runs with it.
    std::vector<pid_t> ProcessedBy(const NamedStart& start, const NamedStart* ide) const
    {
        std::vector<pid_t> ides;
        for (const ForwardedCall& call : ForwardedCallsOfEveryIde()) {
            if (call.Has(start.name)) {
                ides.push_back(call.ide);
            }
        }
        if (&start == ide) {
            ides.push_back(ide->child.pid);
        }
        return ides;
    }

    // Waits until an IDE's processor has received the start's command line.
    bool WaitUntilProcessing(const NamedStart& start) const
    {
        return WaitUntil(
            [&] {
                const std::vector<ForwardedCall> calls = ForwardedCallsOfEveryIde();
                return std::any_of(calls.begin(), calls.end(),
                                   [&](const ForwardedCall& call) { return call.Has(start.name); });
            },
            kLauncherTimeoutMs);
    }

    std::map<std::string, std::string> StoppedBy(const std::string& stopFile) const
    {
        auto env = Environment();
        env["KESTREL_TEST_STOP"] = stopFile;
        return env;
    }

    const std::string oldStop_ = temp_ / "stop-old";
    const std::string newStop_ = temp_ / "stop-new";
};

TEST_F(InstanceEndTest, InstanceKilledWhileStartsWaitLeavesOneNewIdeThatServesThem)
{
    // Where the handles of the waiting starts keep the killed instance counted as
    // running, every round fails: they all end with 116.
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove(forwarded_);
        std::filesystem::remove(newStop_);
        const Child old = StartOldInstance();

        // The instance handles a's command line for three seconds; b's waits in the
        // request area, c's for the area to be free.
        std::vector<NamedStart> starts{StartNamed("a", 11, {"--slow"})};
        ASSERT_TRUE(WaitForFile(forwarded_, kLauncherTimeoutMs));
        starts.push_back(StartNamed("b", 12));
        std::this_thread::sleep_for(milliseconds(600));
        starts.push_back(StartNamed("c", 13));
        std::this_thread::sleep_for(milliseconds(300));
        kill(old.pid, SIGKILL);
        ASSERT_EQ(Wait(old, kLauncherTimeoutMs).signal, SIGKILL);

        const NamedStart* ide = NewIde(starts);
        ASSERT_NE(ide, nullptr);
        // The new IDE serves later starts too.
        starts.push_back(StartNamed("d", 14));
        const ChildEnd d = Wait(starts.back().child, kLauncherTimeoutMs);
        EXPECT_EQ(d.exitCode, 14) << d.err;

        // a's command line was in the killed instance's processor: nobody can tell
        // whether it acted on it, so the new IDE gets it once more. Every other
        // command line is processed once, by the new IDE.
        EXPECT_EQ(ProcessedBy(starts[0], ide), (std::vector<pid_t>{old.pid, ide->child.pid}));
        for (std::size_t i = 1; i < starts.size(); ++i) {
            EXPECT_EQ(ProcessedBy(starts[i], ide), std::vector<pid_t>{ide->child.pid}) << starts[i].name;
        }
        StopNewIde(*ide);
        ASSERT_FALSE(HasFailure());
    }
}

TEST_F(InstanceEndTest, InstanceEndingWhileStartsArriveLeavesOneNewIdeThatServesThem)
{
    // Where the handles of the arriving starts keep the ended instance counted as
    // running, every round fails: they all end with 116.
    constexpr int kRounds = 3;
    constexpr int kStarts = 10;
    constexpr int kStopAfter = 2;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove(forwarded_);
        std::filesystem::remove(oldStop_);
        std::filesystem::remove(newStop_);
        const Child old = StartOldInstance();

        std::vector<NamedStart> starts;
        for (int i = 0; i < kStarts; ++i) {
            starts.push_back(StartNamed("s" + std::to_string(i), 20 + i));
            if (i == kStopAfter) {
                Touch(oldStop_);
            }
            std::this_thread::sleep_for(milliseconds(100 + 50 * (i % 3)));
        }
        const ChildEnd oldEnd = Wait(old, kLauncherTimeoutMs);
        EXPECT_EQ(oldEnd.exitCode, 0) << oldEnd.err;

        const NamedStart* ide = NewIde(starts);
        ASSERT_NE(ide, nullptr);
        // Every command line is processed once, except the one that the ending
        // instance's processor may have been running when its JVM ended: nobody can
        // tell whether it acted on it, so the new IDE gets it once more.
        ForwardedCall lastOfOld;
        for (const ForwardedCall& call : ForwardedCallsOfEveryIde()) {
            if (call.ide == old.pid) {
                lastOfOld = call;
            }
        }
        for (const NamedStart& start : starts) {
            const std::vector<pid_t> ides = ProcessedBy(start, ide);
            const bool again = lastOfOld.Has(start.name) &&
                               ides == std::vector<pid_t>{old.pid, ide->child.pid};
            EXPECT_TRUE(ides.size() == 1 || again) << start.name << ": " << testing::PrintToString(ides);
        }
        StopNewIde(*ide);
        ASSERT_FALSE(HasFailure());
    }
}

TEST_F(InstanceEndTest, CommandLineTakenInTheLastAttemptGoesToTheNewIdeWhenTheIdeIsKilled)
{
    std::filesystem::remove(forwarded_);
    const Child old = StartOldInstance();
    // The IDE processes a's command line for 11 s: s's, which follows, gets no reply
    // in five attempts of 2 s and is taken in its sixth and last.
    NamedStart a = StartNamed("a", 11, {"--delay=11000"});
    ASSERT_TRUE(WaitUntilProcessing(a));
    std::this_thread::sleep_for(milliseconds(300));
    NamedStart s = StartNamed("s", 12, {"--delay=6000"});
    ASSERT_TRUE(WaitUntilProcessing(s));
    EXPECT_EQ(Wait(a.child, kLauncherTimeoutMs).exitCode, 11);

    // The IDE is killed while it processes s's command line, and n becomes the new
    // IDE before s looks again: s is held meanwhile, since whether n's election or
    // s's next look comes first is otherwise a matter of scheduling.
    ASSERT_EQ(kill(s.child.pid, SIGSTOP), 0);
    kill(old.pid, SIGKILL);
    ASSERT_EQ(Wait(old, kLauncherTimeoutMs).signal, SIGKILL);
    std::vector<NamedStart> starts{StartNamed("n", 13)};
    ASSERT_TRUE(WaitForFile(record_, kLauncherTimeoutMs)) << ReadFile(starts[0].child.errPath);
    ASSERT_EQ(kill(s.child.pid, SIGCONT), 0);

    // s's command line is the new IDE's, not a failed attempt.
    const ChildEnd end = Wait(s.child, kLauncherTimeoutMs);
    EXPECT_EQ(end.exitCode, s.result) << end.err;
    EXPECT_EQ(end.err, "");
    const NamedStart* ide = NewIde(starts);
    ASSERT_NE(ide, nullptr);
    EXPECT_EQ(ProcessedBy(s, ide), (std::vector<pid_t>{old.pid, ide->child.pid}));
    StopNewIde(*ide);
}

}  // namespace

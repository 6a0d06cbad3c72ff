// The end of a session ends the program or lets it run on, as the client asks with
// "terminateDebuggee" and otherwise as the program was started (a launched program
// ends, one attached to runs on), at once and without harm, also while the program
// runs through a conditional breakpoint whose condition LLDB evaluates at every pass.
// LLDB's own detach and kill ask a running program to stop first, and an interrupt
// that comes while LLDB holds the program for the condition is lost: LLDB waited 20 s
// for a stop that never came, and the detach then failed, leaving the breakpoint's
// trap in the program, which died of it once the adapter had gone.
#include <signal.h>

#include <algorithm>
#include <optional>
#include <tuple>

#include "e2e/SessionFixture.h"
#include "support/BackgroundProcess.h"

namespace Dap::Test {
namespace {

// A bound that shows a hang of the end: it takes well under a second, and up to about
// 40 s in the sanitizer build on a busy machine, where a launched program may have to be
// killed after 3 s, the listener may take 5 s to leave LLDB and LLDB's own kill may wait
// for its server 20 s more. LLDB's 20 s wait for a stop that never came is not told by
// time: it ends in a failed answer, or a detach that left the breakpoint's trap in the
// program, which then dies of it, and the test sees both.
constexpr std::chrono::seconds END_WAIT{60};
// How long a program that runs on is watched after the adapter has gone.
constexpr std::chrono::seconds RUNS_ON_WAIT{1};
// Sessions per row: a lost interrupt needs the detach to meet a condition being evaluated.
constexpr int SESSIONS_PER_ROW = 3;

enum class End { DISCONNECT, TERMINATE, KEEP, CLIENT_GONE };

struct EndCase {
    const char* name;
    bool attach;
    End end;
    bool stopped;  // at a breakpoint when the session ends, else running through a false condition
};

std::ostream& operator<<(std::ostream& out, const EndCase& c)
{
    return out << c.name;
}

const EndCase END_CASES[] = {
    {"LaunchedDisconnect", false, End::DISCONNECT, false},
    {"LaunchedTerminate", false, End::TERMINATE, false},
    {"LaunchedKeep", false, End::KEEP, false},
    {"LaunchedClientGone", false, End::CLIENT_GONE, false},
    {"AttachedDisconnect", true, End::DISCONNECT, false},
    {"AttachedTerminate", true, End::TERMINATE, false},
    {"AttachedKeep", true, End::KEEP, false},
    {"AttachedClientGone", true, End::CLIENT_GONE, false},
    {"LaunchedStoppedTerminate", false, End::TERMINATE, true},
    {"LaunchedStoppedKeep", false, End::KEEP, true},
    {"AttachedStoppedTerminate", true, End::TERMINATE, true},
    {"AttachedStoppedKeep", true, End::KEEP, true},
};

bool ProgramEnds(const EndCase& c)
{
    return c.end == End::TERMINATE || (!c.attach && (c.end == End::DISCONNECT || c.end == End::CLIENT_GONE));
}

DapClient::Json DisconnectArguments(End end)
{
    if (end == End::DISCONNECT) {
        return DapClient::Json::object();
    }
    return {{"terminateDebuggee", end == End::TERMINATE}};
}

// A launched program that was let go is not the test's child: it is killed when the round ends.
struct Reaper {
    ~Reaper()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
        }
    }
    pid_t pid = -1;
};

class EndWhileConditionTest : public SessionFixture, public testing::WithParamInterface<std::tuple<EndCase, int>> {
protected:
    const EndCase& Row() const { return std::get<0>(GetParam()); }

    // The hot loop launched or attached to, stopped at a breakpoint or running through a
    // false condition, as the row says; its pid.
    pid_t StartProgram()
    {
        const EndCase& c = Row();
        const std::string command = c.attach ? "attach" : "launch";
        const Json arguments = c.attach ? Json{{"processId", attached->Pid()}} : Json{{"program", DEBUGGEE_HOTLOOP}};
        if (c.stopped) {
            EXPECT_TRUE(Initialize().value("success", false));
            EXPECT_TRUE(Succeeds(command, arguments));
            EXPECT_TRUE(Succeeds("setFunctionBreakpoints", {{"breakpoints", {{{"name", "Pass"}}}}}));
            EXPECT_TRUE(Succeeds("configurationDone"));
            EXPECT_TRUE(NextStop());
        } else {
            StartThroughACondition(command, arguments);
            // Some passes, so that LLDB evaluates the condition over and over.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return c.attach ? attached->Pid() : DescendantRunning(client.Pid(), DEBUGGEE_HOTLOOP);
    }

    int StopCount() const
    {
        const auto& history = client.History();
        return static_cast<int>(std::count_if(history.begin(), history.end(),
            [](const Json& m) { return m.value("event", "") == "stopped"; }));
    }

    std::optional<BackgroundProcess> attached;
};

TEST_P(EndWhileConditionTest, TheProgramEndsOrRunsOnAsAsked)
{
    const EndCase& c = Row();
    if (c.attach) {
        attached.emplace(DEBUGGEE_HOTLOOP, std::vector<std::string>{}, dir.Path());
    }
    StartAdapter();
    Reaper launched;
    const pid_t program = StartProgram();
    ASSERT_GT(program, 0);
    launched.pid = c.attach ? -1 : program;

    if (c.end != End::CLIENT_GONE) {
        auto disconnected = client.WaitResponse(client.Request("disconnect", DisconnectArguments(c.end)), END_WAIT);
        ASSERT_TRUE(disconnected) << "no answer within " << END_WAIT.count() << " s";
        EXPECT_TRUE(disconnected->value("success", false)) << disconnected->dump();
    }
    EXPECT_EQ(client.WaitExit(END_WAIT), 0);
    if (ProgramEnds(c)) {
        EXPECT_TRUE(WaitProcessEnd(program, END_WAIT));
    } else {
        EXPECT_FALSE(WaitProcessEnd(program, RUNS_ON_WAIT)) << "the program did not run on";
        EXPECT_EQ(TracerOf(program), "0");
    }
    // Only the breakpoint's stop of a stopped row: the stop made for the end is not told.
    EXPECT_EQ(StopCount(), c.stopped ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, EndWhileConditionTest,
    testing::Combine(testing::ValuesIn(END_CASES), testing::Range(0, SESSIONS_PER_ROW)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
    });

}  // namespace
}  // namespace Dap::Test

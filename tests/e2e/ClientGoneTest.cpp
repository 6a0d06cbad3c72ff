// A client that goes away without "disconnect": before the adapter ends, a program it
// launched is ended and one it attached to is detached and left running, whether the
// program was running or stopped at a breakpoint, and also when a request is still
// running that keeps LLDB busy. A launched program does not outlive a crash of the
// adapter or a signal that ends it, on whatever thread the crash comes, while one it
// attached to or let go runs on: a signal lets it go as "disconnect" does.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <optional>

#include "e2e/SessionFixture.h"
#include "support/BackgroundProcess.h"

namespace Dap::Test {
namespace {

struct ClientGoneCase {
    const char* name;
    bool attach;
    bool stopped;  // at a breakpoint when the client goes
    bool busy;  // a console command that takes a minute is running when the client goes
    bool throughCondition = false;  // running through a breakpoint whose condition is false
};

std::ostream& operator<<(std::ostream& out, const ClientGoneCase& c)
{
    return out << c.name;
}

const ClientGoneCase CASES[] = {
    {"LaunchedRunning", false, false, false},
    {"LaunchedStopped", false, true, false},
    {"AttachedRunning", true, false, false},
    {"AttachedStopped", true, true, false},
    {"LaunchedRunningWhileBusy", false, false, true},
    {"LaunchedStoppedWhileBusy", false, true, true},
    {"AttachedRunningWhileBusy", true, false, true},
};

// The adapter gives up a request that keeps running after its client has gone after
// 10 s without an answer, and waits 5 s more for it before it ends.
constexpr auto BUSY_EXIT_WAIT = std::chrono::seconds(40);

const DapClient::Json LONG_COMMAND = {{"debugCommand", "script import time; time.sleep(60)"}};

class ClientGoneFixture : public SessionFixture {
protected:
    // Launches the spinner, or starts and attaches to it; its pid.
    pid_t StartDebuggee(const ClientGoneCase& c)
    {
        if (!c.attach) {
            auto launch = client.Call("launch", {{"program", DEBUGGEE_SPINNER}, {"args", {ticks}}});
            EXPECT_TRUE(launch && launch->value("success", false));
            return -1;
        }
        attached.emplace(DEBUGGEE_SPINNER, std::vector<std::string>{ticks}, dir.Path());
        auto attach = client.Call("attach", {{"processId", attached->Pid()}});
        EXPECT_TRUE(attach && attach->value("success", false));
        return attached->Pid();
    }

    // The process whose command line names the file, or -1.
    static pid_t ProcessNaming(const std::string& file)
    {
        pid_t found = -1;
        DIR* proc = opendir("/proc");
        for (dirent* entry = proc != nullptr ? readdir(proc) : nullptr; entry != nullptr && found < 0;
             entry = readdir(proc)) {
            std::string cmdline = ReadFile(std::string("/proc/") + entry->d_name + "/cmdline");
            if (cmdline.find(file + '\0') != std::string::npos) {
                found = static_cast<pid_t>(std::atoi(entry->d_name));
            }
        }
        if (proc != nullptr) {
            closedir(proc);
        }
        return found;
    }

    // Whether nothing traces the process soon: LLDB's server, which
    // traces it, may still be ending after the adapter when a request kept LLDB busy.
    static bool BecomesUntraced(pid_t pid)
    {
        return Eventually([pid] { return TracerOf(pid) == "0"; });
    }

    // Starts the debuggee and brings it where the case wants it when the client goes; its pid.
    pid_t RunDebuggee(const ClientGoneCase& c)
    {
        pid_t pid = StartDebuggee(c);
        if (c.stopped || c.throughCondition) {
            DapClient::Json breakpoint = {{"name", "Tick"}};
            if (c.throughCondition) {
                breakpoint["condition"] = "path == 0";
            }
            auto set = client.Call("setFunctionBreakpoints", {{"breakpoints", {breakpoint}}});
            EXPECT_TRUE(set && set->value("success", false));
        }
        EXPECT_TRUE(client.Call("configurationDone")->value("success", false));
        if (c.stopped) {
            EXPECT_TRUE(NextStop());
        } else {
            EXPECT_TRUE(KeepsGrowing(ticks));
        }
        return pid < 0 ? ProcessNaming(ticks) : pid;
    }

    std::string ticks = dir.File("ticks");
    std::optional<BackgroundProcess> attached;
};

class ClientGoneTest : public ClientGoneFixture, public testing::WithParamInterface<ClientGoneCase> {};

TEST_P(ClientGoneTest, TheDebuggeeIsEndedOrDetachedBeforeTheAdapterEnds)
{
    const ClientGoneCase& c = GetParam();
    StartAdapter();
    ASSERT_TRUE(Initialize().value("success", false));
    const pid_t pid = RunDebuggee(c);
    ASSERT_GT(pid, 0);
    EXPECT_NE(TracerOf(pid), "0");
    if (c.busy) {
        client.Request("debugInConsole", LONG_COMMAND);
    }

    EXPECT_EQ(client.WaitExit(c.busy ? BUSY_EXIT_WAIT : DapClient::DEFAULT_WAIT), 0);
    if (c.attach) {
        EXPECT_TRUE(BecomesUntraced(pid));
        EXPECT_TRUE(KeepsGrowing(ticks));
    } else {
        EXPECT_TRUE(WaitProcessEnd(pid));
    }
}

INSTANTIATE_TEST_SUITE_P(Debuggees, ClientGoneTest, testing::ValuesIn(CASES),
    [](const auto& info) { return std::string(info.param.name); });

struct AdapterSignalCase {
    const char* name;
    int signal;
    ClientGoneCase debuggee;
};

std::ostream& operator<<(std::ostream& out, const AdapterSignalCase& c)
{
    return out << c.name;
}

const AdapterSignalCase SIGNAL_CASES[] = {
    {"CrashWhileRunning", SIGSEGV, {"", false, false, false}},
    {"CrashWhileStopped", SIGSEGV, {"", false, true, false}},
    {"CrashWhileBusy", SIGSEGV, {"", false, false, true}},
    {"TerminatedWhileRunning", SIGTERM, {"", false, false, false}},
    {"TerminatedWhileBusy", SIGTERM, {"", false, false, true}},
    {"HungUpWhileRunning", SIGHUP, {"", false, false, false}},
    {"InterruptedWhileBusy", SIGINT, {"", false, false, true}},
    {"QuitWhileRunning", SIGQUIT, {"", false, false, false}},
    {"QuitWhileBusy", SIGQUIT, {"", false, false, true}},
    {"AttachedTerminatedWhileStopped", SIGTERM, {"", true, true, false}},
    {"AttachedTerminatedThroughACondition", SIGTERM, {"", true, false, false, true}},
    {"AttachedHungUpWhileStopped", SIGHUP, {"", true, true, false}},
    {"AttachedHungUpThroughACondition", SIGHUP, {"", true, false, false, true}},
    {"AttachedInterruptedWhileStopped", SIGINT, {"", true, true, false}},
    {"AttachedInterruptedThroughACondition", SIGINT, {"", true, false, false, true}},
    {"AttachedQuitWhileStopped", SIGQUIT, {"", true, true, false}},
    {"AttachedQuitThroughACondition", SIGQUIT, {"", true, false, false, true}},
};

class AdapterSignalTest : public ClientGoneFixture, public testing::WithParamInterface<AdapterSignalCase> {};

// LLDB's tear-down cannot run when a crash ends the adapter, and a launched program is
// killed before the adapter ends as the signal would end it, after its crash report. A
// program it attached to is let go by a signal as "disconnect" lets it go: paused, rid
// of its breakpoints and detached, it runs on through the breakpoint's function.
TEST_P(AdapterSignalTest, TheLaunchedProgramEndsAndAnAttachedOneIsLetGo)
{
    const AdapterSignalCase& c = GetParam();
    StartAdapter();
    ASSERT_TRUE(Initialize().value("success", false));
    const pid_t pid = RunDebuggee(c.debuggee);
    ASSERT_GT(pid, 0);
    if (c.debuggee.busy) {
        client.Request("debugInConsole", LONG_COMMAND);
    }
    ASSERT_EQ(kill(client.Pid(), c.signal), 0);

    EXPECT_EQ(client.WaitExit(), 128 + c.signal);
    if (c.debuggee.attach) {
        EXPECT_TRUE(BecomesUntraced(pid));
        EXPECT_TRUE(KeepsGrowing(ticks));
        EXPECT_FALSE(WaitProcessEnd(pid, std::chrono::seconds(1))) << "the program did not run on";
    } else {
        EXPECT_TRUE(WaitProcessEnd(pid));
    }
    EXPECT_EQ(LogText().find("ferrand crash report") != std::string::npos, c.signal == SIGSEGV);
}

INSTANTIATE_TEST_SUITE_P(Signals, AdapterSignalTest, testing::ValuesIn(SIGNAL_CASES),
    [](const auto& info) { return std::string(info.param.name); });

// The program held, to end it with the adapter, is the one LLDB debugs now when LLDB
// started it: also one that a console command starts anew, and never one that LLDB
// attached to or let go.
// The program that runs last: the first one, one that a console command starts, or one
// that the test starts beside the adapter.
enum class Last { FIRST, SECOND, BESIDE };

struct HoldCase {
    const char* name;
    bool attach;  // the session attaches to the first program
    // Console commands, in which {second} stands for the ticks file of a program they
    // start and {pid} for the pid of the one the test started.
    std::vector<std::string> commands;
    Last last;
    DapClient::Json disconnect;  // the arguments of a "disconnect" after the commands, or null for none
    int signal;  // what then ends the adapter; 0 for none: "disconnect" has ended it
    bool held;  // the program that runs last ends with the adapter
};

std::ostream& operator<<(std::ostream& out, const HoldCase& c)
{
    return out << c.name;
}

const std::vector<std::string> LAUNCH_AGAIN = {"process kill", "process launch -- {second}"};
const DapClient::Json NO_DISCONNECT;
const DapClient::Json DISCONNECT = DapClient::Json::object();
const DapClient::Json DISCONNECT_KEEPING = {{"terminateDebuggee", false}};

const HoldCase HOLD_CASES[] = {
    {"LaunchedAgainAfterAKill", false, LAUNCH_AGAIN, Last::SECOND, NO_DISCONNECT, SIGTERM, true},
    {"RunAfterAKill", false, {"process kill", "run {second}"}, Last::SECOND, NO_DISCONNECT, SIGTERM, true},
    {"LaunchedAgainThenACrash", false, LAUNCH_AGAIN, Last::SECOND, NO_DISCONNECT, SIGSEGV, true},
    {"LaunchedInAnAttachSession", true, LAUNCH_AGAIN, Last::SECOND, NO_DISCONNECT, SIGTERM, true},
    {"AttachedAfterAKill", false, {"process kill", "process attach -p {pid}", "process continue"}, Last::BESIDE,
        NO_DISCONNECT, SIGTERM, false},
    {"LetGo", false, {"process detach"}, Last::FIRST, NO_DISCONNECT, SIGTERM, false},
    {"LetGoThenDisconnected", false, {"process detach"}, Last::FIRST, DISCONNECT, 0, false},
    {"KeptByDisconnect", false, {}, Last::FIRST, DISCONNECT_KEEPING, 0, false},
};

class LaunchedProgramHoldTest : public ClientGoneFixture, public testing::WithParamInterface<HoldCase> {
protected:
    ~LaunchedProgramHoldTest() override
    {
        // A program let go runs on beyond the test otherwise.
        for (pid_t pid : {ProcessNaming(ticks), ProcessNaming(second), ProcessNaming(beside)}) {
            if (pid > 0) {
                kill(pid, SIGKILL);
            }
        }
    }

    static std::string Substituted(std::string command, const std::string& key, const std::string& value)
    {
        const size_t at = command.find(key);
        return at == std::string::npos ? command : command.replace(at, key.size(), value);
    }

    std::string second = dir.File("second");
    std::string beside = dir.File("beside");
    std::optional<BackgroundProcess> besideAdapter;
};

TEST_P(LaunchedProgramHoldTest, OnlyTheProgramLLDBStartedAndDebugsEndsWithTheAdapter)
{
    const HoldCase& c = GetParam();
    StartAdapter();
    ASSERT_TRUE(Initialize().value("success", false));
    ASSERT_GT(RunDebuggee({"", c.attach, false, false}), 0);
    besideAdapter.emplace(DEBUGGEE_SPINNER, std::vector<std::string>{beside}, dir.Path());
    for (std::string command : c.commands) {
        command = Substituted(Substituted(command, "{second}", second), "{pid}", std::to_string(besideAdapter->Pid()));
        auto ran = client.Call("debugInConsole", {{"debugCommand", command}});
        ASSERT_TRUE(ran && ran->value("success", false)) << command;
    }
    if (!c.disconnect.is_null()) {
        auto disconnect = client.Call("disconnect", c.disconnect);
        ASSERT_TRUE(disconnect && disconnect->value("success", false));
        EXPECT_TRUE(WaitProcessEnd(client.Pid())) << "the adapter did not end after disconnect";
    }
    const std::string& last = c.last == Last::FIRST ? ticks : c.last == Last::SECOND ? second : beside;
    ASSERT_TRUE(KeepsGrowing(last));
    const pid_t pid = ProcessNaming(last);
    ASSERT_GT(pid, 0);
    if (c.signal != 0) {
        ASSERT_EQ(kill(client.Pid(), c.signal), 0);
    }

    EXPECT_EQ(client.WaitExit(), c.signal != 0 ? 128 + c.signal : 0);
    if (c.held) {
        EXPECT_TRUE(WaitProcessEnd(pid));
    } else {
        EXPECT_TRUE(BecomesUntraced(pid));
        EXPECT_TRUE(KeepsGrowing(last));
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, LaunchedProgramHoldTest, testing::ValuesIn(HOLD_CASES),
    [](const auto& info) { return std::string(info.param.name); });

// Python recursion deep enough to overflow any thread's stack in C: repr of a list nested
// a million deep, with Python's own recursion limit out of the way.
const std::string OVERFLOWING_SCRIPT = "script import sys, functools; sys.setrecursionlimit(10**9); "
    "repr(functools.reduce(lambda inner, _: [inner], range(10**6), []))";

// LLDB parses the 200,000 operators for many seconds before its stack runs out, longer
// in the sanitizer build under load.
constexpr auto CRASH_EXIT_WAIT = std::chrono::seconds(120);

struct ThreadCrashCase {
    const char* name;
    std::string setUp;  // a console command run once the program runs, or empty
    bool stopped;  // at a breakpoint before the crash is provoked
    const char* command;  // the request that overflows a thread's stack
    DapClient::Json arguments;
};

std::ostream& operator<<(std::ostream& out, const ThreadCrashCase& c)
{
    return out << c.name;
}

const ThreadCrashCase THREAD_CRASH_CASES[] = {
    // LLDB's expression parser recurses once per operator.
    {"ExpressionParserOnTheMessageThread", "", true, "evaluate",
        {{"expression", std::string(200000, '-') + "counter"}, {"context", "repl"}}},
    {"ScriptOnTheMessageThread", "", false, "debugInConsole", {{"debugCommand", OVERFLOWING_SCRIPT}}},
    // LLDB runs stop hooks as the listener takes the stop from its queue: here at the
    // breakpoint that the running program reaches next.
    {"StopHookOnTheListenerThread", "target stop-hook add -o \"" + OVERFLOWING_SCRIPT + "\"", false,
        "setFunctionBreakpoints", {{"breakpoints", {{{"name", "Tick"}}}}}},
};

class ThreadCrashTest : public ClientGoneFixture, public testing::WithParamInterface<ThreadCrashCase> {
protected:
    // The thread id that the crash report names, or -1.
    pid_t ReportedThread()
    {
        const std::string text = LogText();
        const std::string field = "\nthread: ";
        const size_t at = text.find(field);
        return at == std::string::npos ? -1 : static_cast<pid_t>(std::atoi(text.c_str() + at + field.size()));
    }
};

// A thread that overflows its stack still has a stack for the crash handler: the report
// is written and the launched program ends with the adapter.
TEST_P(ThreadCrashTest, TheReportIsWrittenAndTheLaunchedProgramEnds)
{
    const ThreadCrashCase& c = GetParam();
    StartAdapter();
    ASSERT_TRUE(Initialize().value("success", false));
    const pid_t pid = RunDebuggee({"", false, c.stopped, false});
    ASSERT_GT(pid, 0);
    if (!c.setUp.empty()) {
        auto setUp = client.Call("debugInConsole", {{"debugCommand", c.setUp}});
        ASSERT_TRUE(setUp && setUp->value("success", false));
    }
    const pid_t adapter = client.Pid();
    client.Request(c.command, c.arguments);

    // Its input stays open: an adapter that outlived it would give up on the request.
    EXPECT_TRUE(WaitProcessEnd(adapter, CRASH_EXIT_WAIT));
    EXPECT_EQ(client.WaitExit(), 128 + SIGSEGV);
    EXPECT_TRUE(WaitProcessEnd(pid));
    const pid_t thread = ReportedThread();
    EXPECT_GT(thread, 0) << "no crash report";
    EXPECT_NE(thread, adapter) << "the crash was on the main thread";
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadCrashTest, testing::ValuesIn(THREAD_CRASH_CASES),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dap::Test

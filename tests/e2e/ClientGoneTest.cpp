// A client that goes away without "disconnect": before the adapter ends, a program it
// launched is ended and one it attached to is detached and left running, whether the
// program was running or stopped at a breakpoint, and also when a request is still
// running that keeps LLDB busy. A launched program does not outlive a crash of the
// adapter either.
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

    // Whether nothing traces the process within a few seconds: LLDB's server, which
    // traces it, may still be ending after the adapter when a request kept LLDB busy.
    static bool BecomesUntraced(pid_t pid)
    {
        for (int i = 0; i < 100 && TracerOf(pid) != "0"; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return TracerOf(pid) == "0";
    }

    // Starts the debuggee and brings it where the case wants it when the client goes; its pid.
    pid_t RunDebuggee(const ClientGoneCase& c)
    {
        pid_t pid = StartDebuggee(c);
        if (c.stopped) {
            auto set = client.Call("setFunctionBreakpoints", {{"breakpoints", {{{"name", "Tick"}}}}});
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
};

class AdapterSignalTest : public ClientGoneFixture, public testing::WithParamInterface<AdapterSignalCase> {};

// LLDB's tear-down cannot run when a signal ends the adapter: the launched program is
// killed before the adapter ends as the signal would end it, after its crash report.
TEST_P(AdapterSignalTest, TheLaunchedProgramEndsWithTheAdapter)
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
    EXPECT_TRUE(WaitProcessEnd(pid));
    EXPECT_EQ(LogText().find("ferrand crash report") != std::string::npos, c.signal == SIGSEGV);
}

INSTANTIATE_TEST_SUITE_P(Signals, AdapterSignalTest, testing::ValuesIn(SIGNAL_CASES),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dap::Test

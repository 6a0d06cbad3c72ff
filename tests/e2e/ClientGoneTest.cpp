// A client that goes away without "disconnect": before the adapter ends, a program it
// launched is ended and one it attached to is detached and left running, whether the
// program was running or stopped at a breakpoint.
#include <dirent.h>

#include <optional>

#include "e2e/SessionFixture.h"
#include "support/BackgroundProcess.h"

namespace Dap::Test {
namespace {

struct ClientGoneCase {
    const char* name;
    bool attach;
    bool stopped;  // at a breakpoint when the client goes
};

std::ostream& operator<<(std::ostream& out, const ClientGoneCase& c)
{
    return out << c.name;
}

const ClientGoneCase CASES[] = {
    {"LaunchedRunning", false, false},
    {"LaunchedStopped", false, true},
    {"AttachedRunning", true, false},
    {"AttachedStopped", true, true},
};

class ClientGoneTest : public SessionFixture, public testing::WithParamInterface<ClientGoneCase> {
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

    std::string ticks = dir.File("ticks");
    std::optional<BackgroundProcess> attached;
};

TEST_P(ClientGoneTest, TheDebuggeeIsEndedOrDetachedBeforeTheAdapterEnds)
{
    const ClientGoneCase& c = GetParam();
    StartAdapter();
    ASSERT_TRUE(Initialize().value("success", false));
    pid_t pid = StartDebuggee(c);
    if (c.stopped) {
        auto set = client.Call("setFunctionBreakpoints", {{"breakpoints", {{{"name", "Tick"}}}}});
        ASSERT_TRUE(set && set->value("success", false));
    }
    ASSERT_TRUE(client.Call("configurationDone")->value("success", false));
    if (c.stopped) {
        ASSERT_TRUE(NextStop());
    } else {
        ASSERT_TRUE(KeepsGrowing(ticks));
    }
    if (pid < 0) {
        pid = ProcessNaming(ticks);
    }
    ASSERT_GT(pid, 0);
    EXPECT_NE(TracerOf(pid), "0");

    EXPECT_EQ(client.WaitExit(), 0);
    if (c.attach) {
        EXPECT_EQ(TracerOf(pid), "0");
        EXPECT_TRUE(KeepsGrowing(ticks));
    } else {
        EXPECT_TRUE(WaitProcessEnd(pid));
    }
}

INSTANTIATE_TEST_SUITE_P(Debuggees, ClientGoneTest, testing::ValuesIn(CASES),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dap::Test

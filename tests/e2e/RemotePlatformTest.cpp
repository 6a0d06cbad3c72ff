// Launching and attaching through a real LLDB platform server on loopback. The
// server runs in a directory of its own: the debuggee is copied there, and a
// server started in the build directory could overwrite the local program.
#include <sys/stat.h>

#include <cstdio>
#include <thread>

#include "e2e/SessionFixture.h"
#include "support/BackgroundProcess.h"
#include "support/FreePort.h"
#include "support/SourceMarkers.h"

namespace Dap::Test {
namespace {

class RemotePlatformTest : public SessionFixture {
protected:
    void SetUp() override
    {
        StartAdapter();
        ASSERT_TRUE(Initialize().value("success", false));
    }

    // A platform server that serves one connection and ends when it closes.
    void StartPlatform()
    {
        platform = std::make_unique<BackgroundProcess>(FERRAND_LLDB_SERVER,
            std::vector<std::string>{"platform", "--listen", "127.0.0.1:" + std::to_string(port)},
            platformDir.Path());
        ASSERT_GT(platform->Pid(), 0);
        ASSERT_TRUE(Listening(port));
    }

    // Looked up in the kernel's socket table: a test connection would use up the server's only one.
    static bool Listening(int port)
    {
        char local[32];
        std::snprintf(local, sizeof(local), "0100007F:%04X 00000000:0000 0A", port);
        for (int i = 0; i < 200; ++i) {
            if (ReadFile("/proc/net/tcp").find(local) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    Json Remote(Json arguments) const
    {
        arguments["remote"] = true;
        arguments.emplace("remotePlatform", "remote-linux");
        arguments["remoteAddress"] = Address();
        return arguments;
    }

    std::string Address() const { return "connect://127.0.0.1:" + std::to_string(port); }

    // Log lines holding text.
    int CountInLog(const std::string& text) const
    {
        const std::string log = LogText();
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

    int port = FreePort();
    TempDir platformDir;
    std::unique_ptr<BackgroundProcess> platform;
};

TEST_F(RemotePlatformTest, LaunchCopiesTheProgramRunsItToABreakpointAndItsEnd)
{
    StartPlatform();
    // Before it starts a program, LLDB installs it into the platform's working
    // directory; on loopback the two paths must differ, or the copy would be
    // written over itself.
    ASSERT_EQ(mkdir(platformDir.File("bin").c_str(), 0700), 0);
    const std::string remoteProgram = platformDir.File("bin/probe");
    const std::string out = dir.File("probe.txt");
    auto launch = client.Call("launch", Remote({{"program", DEBUGGEE_PROBE}, {"args", {out, "remote"}},
        {"remoteFilePath", remoteProgram}, {"scriptCommands", {"platform status"}}}));
    ASSERT_TRUE(launch && launch->value("success", false)) << (launch ? launch->dump() : "none");
    EXPECT_EQ(ReadFile(remoteProgram), ReadFile(DEBUGGEE_PROBE));
    EXPECT_EQ(CountInLog("Send Command to Debugger : platform status"), 1);

    const int line = LineOfMarker(DEBUGGEE_PROBE_SOURCE, "BREAK here");
    auto set = client.Call("setBreakpoints", {{"source", {{"path", DEBUGGEE_PROBE_SOURCE}}},
        {"breakpoints", {{{"line", line}}}}});
    ASSERT_TRUE(set && set->value("success", false));
    auto done = client.Call("configurationDone");
    ASSERT_TRUE(done && done->value("success", false)) << (done ? done->dump() : "none");
    auto stop = NextStop();
    ASSERT_TRUE(stop);
    EXPECT_EQ((*stop)["body"].value("reason", ""), "breakpoint");
    ASSERT_TRUE(client.Call("continue", {{"threadId", (*stop)["body"]["threadId"]}})->value("success", false));
    auto exited = client.WaitEvent("exited");
    ASSERT_TRUE(exited);
    EXPECT_EQ((*exited)["body"]["exitCode"], 3);
    EXPECT_EQ(ReadFile(out).substr(0, 11), "arg remote\n");

    ASSERT_TRUE(client.Call("disconnect")->value("success", false));
    // A launch keeps no address in the settings: the line names none.
    EXPECT_EQ(CountInLog("Disconnect from \n"), 1);
    EXPECT_TRUE(WaitProcessEnd(platform->Pid())) << "the platform is still connected";
}

// The command lists run in their order around the connect and the attach; the
// disconnect detaches the process, which goes on running, and closes the platform.
TEST_F(RemotePlatformTest, AttachesByProcessIdThroughThePlatform)
{
    StartPlatform();
    const std::string ticks = dir.File("ticks");
    BackgroundProcess spinner(DEBUGGEE_SPINNER, {ticks}, dir.Path());
    auto attach = client.Call("attach", Remote({{"processId", spinner.Pid()},
        {"startupCommands", {"settings show target.max-children-count"}},
        {"afterConnectCommands", {"platform status"}}, {"postAttachCommands", {"process status"}}}));
    ASSERT_TRUE(attach && attach->value("success", false)) << (attach ? attach->dump() : "none");
    const std::string log = LogText();
    const size_t order[] = {log.find("Send Command to Debugger : settings show"),
        log.find("Connected to remote address successfully!"), log.find("Send Command to Debugger : platform status"),
        log.find("Attached to process successfully!"), log.find("Send Command to Debugger : process status")};
    EXPECT_TRUE(std::is_sorted(std::begin(order), std::end(order)));
    EXPECT_NE(order[4], std::string::npos);

    ASSERT_TRUE(client.Call("configurationDone")->value("success", false));
    ASSERT_TRUE(client.WaitEvent("continued"));
    ASSERT_TRUE(client.Call("pause", {{"threadId", 1}})->value("success", false));
    ASSERT_TRUE(NextStop());
    auto disconnect = client.Call("disconnect");
    ASSERT_TRUE(disconnect && disconnect->value("success", false));
    // The disconnect line names the platform of an attach.
    EXPECT_EQ(CountInLog("Disconnect from remote-linux"), 1);
    EXPECT_TRUE(WaitProcessEnd(platform->Pid())) << "the platform is still connected";
    EXPECT_FALSE(WaitProcessEnd(spinner.Pid(), std::chrono::milliseconds(200)));
    const size_t before = ReadFile(ticks).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(ReadFile(ticks).size(), before);
}

// A launch tries 3 times, an attach 15 times, 100 ms apart, then both give up.
TEST_F(RemotePlatformTest, APlatformThatIsNotListeningFailsAfterItsTries)
{
    const std::pair<std::string, int> cases[] = {{"launch", 3}, {"attach", 15}};
    for (const auto& [command, tries] : cases) {
        port = FreePort();
        auto response = client.Call(command, Remote({{"program", DEBUGGEE_PROBE}, {"processId", 1},
            {"remoteFilePath", platformDir.File("probe")}}));
        ASSERT_TRUE(response) << command;
        EXPECT_FALSE(response->value("success", true)) << command;
        const std::string message = response->value("message", "");
        EXPECT_EQ(message.rfind("Failed connect to " + Address() + ": ", 0), 0u) << message;
        EXPECT_GT(message.size(), ("Failed connect to " + Address() + ": ").size()) << "LLDB's text is missing";
        EXPECT_EQ(CountInLog("Failed connect to " + Address() + ", number of times = "), tries) << command;
        EXPECT_EQ(CountInLog("number of times = " + std::to_string(tries - 1) + "\n"), 1) << command;
    }
}

// Nothing is connected: each attach is refused before its connect. The container
// form is LLDB's to refuse; a name that would change the command line is never sent.
TEST_F(RemotePlatformTest, RefusesRemoteAttachesItCannotMake)
{
    const Json transport = {{"host", "device"}, {"transportType", "ssh"}, {"user", "dev"}, {"password", "s3cret"},
        {"transportToolPath", "/usr/bin/ssh"}};
    struct Case {
        Json arguments;
        std::string message;
    };
    const Case cases[] = {
        {Remote({{"processId", 1}, {"isContainer", true}}), "Failed to select platform: remote-linux"},
        {Remote({{"processId", 1}, {"isContainer", true}, {"remotePlatform", "remote-linux inner2"}}),
            "Failed to select platform: remote-linux inner2"},
        {Remote({{"processId", 1}, {"isContainer", true}, {"remotePlatform", "remote\"x"}}),
            "Failed to select platform: remote\"x"},
        {Remote({{"processId", 1}, {"isContainer", true}, {"remotePlatform", "remote'x"}}),
            "Failed to select platform: remote'x"},
        {Remote({{"processId", 1}, {"isContainer", true}, {"remotePlatform", "`platform list`"}}),
            "Failed to select platform: `platform list`"},
        {Remote({{"processId", 1}, {"remotePlatform", "no-such-platform"}}), "Invalid remote platform: no-such-platform"},
        {Remote({}), "ERROR: Target pid and program is invalid!"},
        {{{"processId", 1}, {"pipeTransport", transport}}, "ERROR: Remote platform name or remote address is empty!"},
    };
    for (const Case& c : cases) {
        auto response = client.Call("attach", c.arguments);
        ASSERT_TRUE(response) << c.arguments.dump();
        EXPECT_FALSE(response->value("success", true)) << c.arguments.dump();
        EXPECT_EQ(response->value("message", ""), c.message);
    }
    const std::string log = LogText();
    EXPECT_EQ(CountInLog("Send Command to Debugger : platform select "), 1);
    EXPECT_EQ(CountInLog("Send Command to Debugger : platform select remote-linux inner\n"), 1);
    EXPECT_EQ(CountInLog("remote: PIPE_TRANSPORT_REMOTE\n transportType: ssh\n remoteAddress: device"), 1);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(CountInLog("Connected to remote address"), 0);
}

}  // namespace
}  // namespace Dap::Test

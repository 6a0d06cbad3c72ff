// Attaching to a program the test started: the setup commands, inspection of the
// attached process, and a disconnect that detaches and leaves it running.
#include <climits>
#include <thread>

#include "e2e/SessionFixture.h"
#include "support/BackgroundProcess.h"

namespace Dap::Test {
namespace {

// ticks must be declared before spinner: members are initialized in declaration order, and the
// spinner's arguments use the ticks path.
class AttachTest : public SessionFixture {
protected:
    // A positive pid shows the spinner started. Each test gets its own adapter, already
    // initialized, and makes its own attach request.
    void SetUp() override
    {
        ASSERT_GT(spinner.Pid(), 0);
        StartAdapter();
        ASSERT_TRUE(Initialize().value("success", false));
    }

    // The spinner appends to its file every 20 ms while it runs.
    bool KeepsRunning() const { return KeepsGrowing(ticks); }

    std::string ticks = dir.File("ticks");
    BackgroundProcess spinner{DEBUGGEE_SPINNER, {ticks}, dir.Path()};
};

TEST_F(AttachTest, AttachesInspectsAndDetachesLeavingTheProcessRunning)
{
    const Json setup = Json::parse(R"([{"text": "settings set target.max-children-count 300"},
        {"text": "no-such-command", "ignoreFailures": true},
        {"text": "settings show target.max-children-count", "ignoreFailures": false}])");
    // Request and WaitResponse are used instead of Call so the history can show initialized
    // arriving before this response.
    int attach = client.Request("attach", {{"processId", spinner.Pid()}, {"setupCommands", setup}});
    auto response = client.WaitResponse(attach);
    ASSERT_TRUE(response && response->value("success", false)) << (response ? response->dump() : "none");
    int initialized = client.IndexInHistory([](const Json& m) { return m.value("event", "") == "initialized"; });
    ASSERT_GE(initialized, 0);
    EXPECT_LT(client.History()[initialized]["seq"], (*response)["seq"]);
    EXPECT_NE(LogText().find("Send Command to Debugger : settings show target.max-children-count"),
        std::string::npos);
    // While attached, the spinner's tracer is not "0"; the same check after disconnect expects "0"
    // again.
    EXPECT_NE(TracerOf(spinner.Pid()), "0");

    // configurationDone resumes the attached process; a continued event and ticks that keep
    // growing confirm it runs.
    ASSERT_TRUE(client.Call("configurationDone")->value("success", false));
    ASSERT_TRUE(client.WaitEvent("continued"));
    EXPECT_TRUE(KeepsRunning());
    ASSERT_TRUE(client.Call("pause", {{"threadId", 1}})->value("success", false));
    auto paused = NextStop();
    ASSERT_TRUE(paused);
    EXPECT_EQ((*paused)["body"].value("description", ""), "SIGINT: Interrupt.");
    auto trace = client.Call("stackTrace", {{"threadId", (*paused)["body"]["threadId"]}});
    ASSERT_TRUE(trace && trace->value("success", false));
    Json mainFrame;
    // The loop never breaks, so if several frame names contain "main", the last one listed is
    // used.
    for (const Json& frame : (*trace)["body"]["stackFrames"]) {
        if (frame.value("name", "").find("main") != std::string::npos) {
            mainFrame = frame;
        }
    }
    ASSERT_TRUE(mainFrame.is_object()) << trace->dump();
    auto argc = client.Call("evaluate", {{"expression", "argc"}, {"frameId", mainFrame["id"]}, {"context", "watch"}});
    ASSERT_TRUE(argc && argc->value("success", false)) << argc->dump();
    // The spinner was started with one argument, the ticks path, so with the program name argc is
    // 2.
    EXPECT_EQ((*argc)["body"]["result"], "2");

    auto disconnect = client.Call("disconnect");
    ASSERT_TRUE(disconnect && disconnect->value("success", false));
    // Detaching must leave the process alive: it does not end within 200 ms, has no tracer, and
    // keeps writing ticks.
    EXPECT_FALSE(WaitProcessEnd(spinner.Pid(), std::chrono::milliseconds(200)));
    EXPECT_EQ(TracerOf(spinner.Pid()), "0");
    EXPECT_TRUE(KeepsRunning());
}

// The later setup commands are not run, and the process is left alone.
TEST_F(AttachTest, AFailingSetupCommandFailsTheAttach)
{
    const Json setup = Json::parse(R"([{"text": "no-such-command", "ignoreFailures": false},
        {"text": "settings show target.max-children-count"}])");
    auto response = client.Call("attach", {{"processId", spinner.Pid()}, {"setupCommands", setup}});
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->value("success", true));
    const std::string message = response->value("message", "");
    // rfind with start 0 returning 0 means the message begins with this prefix.
    EXPECT_EQ(message.rfind("Failed to execute command: no-such-command; result is ", 0), 0u) << message;
    // Different first and last positions mean the command name appears at least twice, the second
    // time in LLDB's output after "result is".
    EXPECT_NE(message.find("no-such-command"), message.rfind("no-such-command")) << "LLDB's output is missing";
    EXPECT_EQ(client.IndexInHistory([](const Json& m) { return m.value("event", "") == "initialized"; }), -1);
    EXPECT_EQ(LogText().find("Send Command to Debugger : settings show"), std::string::npos);
    EXPECT_EQ(TracerOf(spinner.Pid()), "0");
}

TEST_F(AttachTest, RefusesAnAttachWithoutAProcessToAttachTo)
{
    // A missing pid, non-numeric text, 2147483648 (one past INT_MAX), a boolean, an object and an
    // array are all refused by the pid check. INT_MAX passes that check and fails in the attach
    // itself. Only the message prefix is compared.
    const std::pair<Json, std::string> cases[] = {
        {Json::object(), "ERROR: Target Pid is invalid!"},
        {{{"processId", "abc"}}, "ERROR: Target Pid is invalid!"},
        {{{"processId", "2147483648"}}, "ERROR: Target Pid is invalid!"},
        {{{"processId", INT_MAX}}, "Attach failed: "},
        {{{"processId", true}}, "ERROR: Target Pid is invalid!"},
        {Json::parse(R"({"processId": {"pid": 1}})"), "ERROR: Target Pid is invalid!"},
        {Json::parse(R"({"processId": [1]})"), "ERROR: Target Pid is invalid!"},
    };
    for (const auto& [arguments, message] : cases) {
        auto response = client.Call("attach", arguments);
        ASSERT_TRUE(response) << arguments.dump();
        EXPECT_FALSE(response->value("success", true)) << arguments.dump();
        EXPECT_EQ(response->value("message", "").substr(0, message.size()), message) << arguments.dump();
    }
    // None of these refused attaches may send initialized.
    EXPECT_EQ(client.IndexInHistory([](const Json& m) { return m.value("event", "") == "initialized"; }), -1);
}

// Stopping its own process would leave nobody to resume it: the adapter says so and goes on serving.
TEST_F(AttachTest, RefusesToAttachToTheAdapterItself)
{
    auto response = client.Call("attach", {{"processId", client.Pid()}});
    ASSERT_TRUE(response) << "the adapter no longer answers";
    EXPECT_FALSE(response->value("success", true));
    EXPECT_EQ(response->value("message", ""),
        "Attach failed: process " + std::to_string(client.Pid()) + " is this debug adapter itself.");
    // After refusing, the adapter still answers requests and later exits with status 0.
    auto threads = client.Call("threads");
    EXPECT_TRUE(threads && threads->value("success", false));
    EXPECT_EQ(client.WaitExit(), 0);
}

}  // namespace
}  // namespace Dap::Test

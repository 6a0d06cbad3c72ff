// A launched program runs to its end; its arguments, working directory and
// environment are the launch request's, its exit status its own. A launch that
// cannot start the program fails, at "launch" where that can be known and at
// "configurationDone" otherwise, and a configuration of the wrong shape is refused.
#include <sys/stat.h>

#include <fstream>
#include <ostream>
#include <string>

#include "common/CommonUtils.h"
#include "e2e/SessionFixture.h"

namespace Dap::Test {
namespace {

TEST_F(SessionFixture, LaunchRunsTheProgramToItsEnd)
{
    StartAdapter();
    ASSERT_TRUE(Initialize().value("success", false));
    const std::string out = dir.File("probe.txt");
    int launch = client.Request("launch", {{"program", DEBUGGEE_PROBE}, {"args", {out, "a", "b c"}},
        {"cwd", dir.Path()}, {"environment", {"FERRAND_PROBE=seen"}}});
    auto response = client.WaitResponse(launch);
    ASSERT_TRUE(response && response->value("success", false));
    int initialized = client.IndexInHistory([](const Json& m) { return m.value("event", "") == "initialized"; });
    int answered = client.IndexInHistory([launch](const Json& m) { return m.value("request_seq", 0) == launch; });
    ASSERT_GE(initialized, 0);
    EXPECT_LT(initialized, answered);
    EXPECT_LT(client.History()[initialized]["seq"], (*response)["seq"]);

    ASSERT_TRUE(client.Call("configurationDone")->value("success", false));
    auto exited = client.WaitEvent("exited");
    ASSERT_TRUE(exited);
    EXPECT_EQ((*exited)["body"]["exitCode"], 3);
    auto terminated = client.WaitEvent("terminated");
    ASSERT_TRUE(terminated);
    EXPECT_EQ((*terminated)["seq"], (*exited)["seq"].get<int>() + 1);
    EXPECT_EQ(ReadFile(out), "arg a\narg b c\ncwd " + dir.Path() + "\nenv seen\n");
}

// A launch whose answer is a failure: a program that cannot start, or keys of the
// wrong shape, which were dropped (or left the launch without an answer) before. In
// its texts {dir} stands for the test's directory, which holds a directory "folder", a text file "notes" and a copy of the
// probe that no one may execute, "locked", and {probe} for the probe.
struct Refusal {
    const char* what;
    nlohmann::json arguments;
    std::string message;
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.what;
}

class LaunchRefusalTest : public SessionFixture, public testing::WithParamInterface<Refusal> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0700), 0);
        std::ofstream(dir.File("notes")) << "notes\n";
        std::ofstream(dir.File("locked"), std::ios::binary) << ReadFile(DEBUGGEE_PROBE);
        ASSERT_EQ(chmod(dir.File("locked").c_str(), 0644), 0);
    }

    std::string Placed(const std::string& text) const
    {
        return CommonUtils::ReplaceAll(CommonUtils::ReplaceAll(text, "{dir}", dir.Path()), "{probe}", DEBUGGEE_PROBE);
    }

    Json Placed(const Json& arguments) const
    {
        Json placed = arguments;
        for (auto& [key, value] : placed.items()) {
            if (value.is_string()) {
                value = Placed(value.get<std::string>());
            }
        }
        return placed;
    }
};

// The launch fails with the text, no "initialized" event comes, and nothing runs.
TEST_P(LaunchRefusalTest, TheLaunchFailsWithAClearText)
{
    StartAdapter();
    ASSERT_TRUE(Initialize().value("success", false));
    auto launch = client.Call("launch", Placed(GetParam().arguments));
    ASSERT_TRUE(launch);
    EXPECT_FALSE(launch->value("success", true));
    EXPECT_EQ(launch->value("message", ""), Placed(GetParam().message));
    EXPECT_EQ(client.IndexInHistory([](const Json& m) { return m.value("event", "") == "initialized"; }), -1);
}

INSTANTIATE_TEST_SUITE_P(Launches, LaunchRefusalTest,
    testing::Values(
        Refusal{"missing program", {{"program", "{dir}/missing"}},
            "Cannot launch \"{dir}/missing\": the program does not exist."},
        Refusal{"directory as program", {{"program", "{dir}/folder"}},
            "Cannot launch \"{dir}/folder\": the program is not a regular file."},
        Refusal{"program not executable", {{"program", "{dir}/locked"}},
            "Cannot launch \"{dir}/locked\": the program is not executable."},
        Refusal{"missing working directory", {{"program", "{probe}"}, {"cwd", "{dir}/missing"}},
            "Cannot launch \"{probe}\": the working directory \"{dir}/missing\" does not exist."},
        Refusal{"file as working directory", {{"program", "{probe}"}, {"cwd", "{dir}/notes"}},
            "Cannot launch \"{probe}\": the working directory \"{dir}/notes\" is not a directory."},
        Refusal{"environment as object", {{"program", "{probe}"}, {"environment", {{"HELLO_LANG", "en"}}}},
            "Wrong launch configuration: \"environment\" takes a list of \"NAME=value\" texts, not an object."},
        Refusal{"args as text", {{"program", "{probe}"}, {"args", "--greeting hi"}},
            "Wrong launch configuration: \"args\" takes a list of texts, not a text."},
        Refusal{"program as number and args with a number",
            {{"program", 5}, {"args", nlohmann::json::array({"out", 1})}, {"stopAtEntry", "yes"}},
            "Wrong launch configuration: \"program\" takes a text, not a number; \"stopAtEntry\" takes true or "
            "false, not a text; \"args\" takes a list of texts, not a list with a number in it."}),
    [](const testing::TestParamInfo<Refusal>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            c = c == ' ' ? '_' : c;
        }
        return name;
    });

// The working directory goes between "launch" and "configurationDone": the start
// fails with LLDB's reason, and "terminated" follows its answer, with no "exited".
// The adapter then starts a program again after "initialize" and "launch".
TEST_F(SessionFixture, AStartThatFailsEndsTheSession)
{
    StartAdapter();
    ASSERT_TRUE(Initialize().value("success", false));
    const std::string gone = dir.File("gone");
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    const std::string out = dir.File("probe.txt");
    auto launch = client.Call("launch", {{"program", DEBUGGEE_PROBE}, {"args", {out}}, {"cwd", gone}});
    ASSERT_TRUE(launch && launch->value("success", false)) << (launch ? launch->dump() : "no answer");
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    const int seq = client.Request("configurationDone");
    auto done = client.WaitResponse(seq);
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->value("success", true));
    EXPECT_NE(done->value("message", "").find("chdir failed: No such file or directory"), std::string::npos)
        << done->dump();
    auto terminated = client.WaitEvent("terminated");
    ASSERT_TRUE(terminated);
    EXPECT_GT((*terminated)["seq"].get<int>(), (*done)["seq"].get<int>());
    EXPECT_EQ(client.IndexInHistory([](const Json& m) { return m.value("event", "") == "exited"; }), -1);

    ASSERT_TRUE(Initialize().value("success", false));
    auto again = client.Call("launch", {{"program", DEBUGGEE_PROBE}, {"args", {out}}, {"cwd", dir.Path()}});
    ASSERT_TRUE(again && again->value("success", false)) << (again ? again->dump() : "no answer");
    ASSERT_TRUE(client.Call("configurationDone")->value("success", false));
    auto exited = client.WaitEvent("exited");
    ASSERT_TRUE(exited);
    EXPECT_EQ((*exited)["body"]["exitCode"], 3);
}

}  // namespace
}  // namespace Dap::Test

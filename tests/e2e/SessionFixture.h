#pragma once

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/DapClient.h"
#include "support/ProcessWatch.h"
#include "support/TempDir.h"

namespace Dap::Test {

// The built ferrand in console mode, driven over pipes by a DAP client; its
// log goes to a directory of the test's own.
class SessionFixture : public testing::Test {
protected:
    using Json = nlohmann::json;
    static constexpr std::chrono::seconds SETTLE_WAIT{30};

    void StartAdapter(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"--debuggertype=lldbapi", "--logpath=" + logs.Path()};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(client.Start(FERRAND_BIN, args));
    }

    // The response; an empty object when none came.
    Json Initialize(const Json& arguments = {{"adapterID", "ferrand-test"}})
    {
        auto response = client.Call("initialize", arguments);
        return response ? *response : Json::object();
    }

    // Whether the request is answered with success; false when no answer came.
    bool Succeeds(const std::string& command, const Json& arguments = nullptr)
    {
        auto response = client.Call(command, arguments);
        return response && response->value("success", false);
    }

    // initialize, launch and configurationDone; the launch arguments name the program and its args.
    void LaunchAndStart(const Json& launchArguments)
    {
        ASSERT_TRUE(Initialize().value("success", false));
        auto launch = client.Call("launch", launchArguments);
        ASSERT_TRUE(launch && launch->value("success", false)) << (launch ? launch->dump() : "no response");
        auto done = client.Call("configurationDone");
        ASSERT_TRUE(done && done->value("success", false));
    }

    std::optional<Json> NextStop() { return client.WaitEvent("stopped"); }

    // initialize, then the hot loop launched and running through a conditional
    // breakpoint whose condition LLDB evaluates, false, at every pass.
    void LaunchThroughACondition() { StartThroughACondition("launch", {{"program", DEBUGGEE_HOTLOOP}}); }

    // The same with the hot loop started by "launch" or "attach" with the arguments.
    void StartThroughACondition(const std::string& command, const Json& arguments)
    {
        ASSERT_TRUE(Initialize().value("success", false));
        auto start = client.Call(command, arguments);
        ASSERT_TRUE(start && start->value("success", false)) << (start ? start->dump() : "no response");
        auto conditional = client.Call("setFunctionBreakpoints",
            {{"breakpoints", {{{"name", "Pass"}, {"condition", "passes < 0"}}}}});
        ASSERT_TRUE(conditional && (*conditional)["body"]["breakpoints"][0].value("verified", false));
        ASSERT_TRUE(Succeeds("configurationDone"));
        ASSERT_TRUE(client.WaitEvent("continued"));
    }

    // Everything the adapter logged so far.
    std::string LogText() const
    {
        std::string text;
        DIR* dir = opendir(logs.Path().c_str());
        for (dirent* entry = dir != nullptr ? readdir(dir) : nullptr; entry != nullptr; entry = readdir(dir)) {
            std::ifstream in(logs.File(entry->d_name));
            std::ostringstream content;
            content << in.rdbuf();
            text += content.str();
        }
        if (dir != nullptr) {
            closedir(dir);
        }
        return text;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Whether the condition holds within the bound, which guards against a program that
    // never gets there: it takes milliseconds, and seconds in the sanitizer build on a
    // busy machine.
    static bool Eventually(const std::function<bool()>& condition, std::chrono::seconds bound = SETTLE_WAIT)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    // Whether the file grows, as a spinner's ticks do while it runs.
    static bool KeepsGrowing(const std::string& path)
    {
        const size_t before = ReadFile(path).size();
        return Eventually([&] { return ReadFile(path).size() > before; });
    }

    // The TracerPid line of the process's status: "0" when nothing traces it.
    static std::string TracerOf(pid_t pid)
    {
        const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
        size_t at = status.find("TracerPid:\t");
        return at == std::string::npos ? "?" : status.substr(at + 11, status.find('\n', at) - at - 11);
    }

    TempDir logs;
    TempDir dir;
    DapClient client;
};

}  // namespace Dap::Test

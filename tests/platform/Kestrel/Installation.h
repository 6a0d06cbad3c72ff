#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace KestrelTest {

// The built launcher laid out as an installation in a fresh directory:
//   ide/bin/brindlestudio64, ide/bin/brindlestudio64.vmoptions, ide/lib/app.jar
// (one of the test jars). Launcher processes get a small, fixed environment: their
// own HOME, APPDATA and XDG_RUNTIME_DIR below the directory, the build's JDK in
// BRINDLESTUDIO_JDK, and the files the test Java classes write to or wait for.
class Installation : public testing::Test {
protected:
    void TearDown() override;

    void Install(const std::string& jar = "ide-full");
    // Hands the installation and everything else below the test's directory to the
    // user and starts every later launcher as that user (needs root).
    void RunLaunchersAs(uid_t user);
    std::map<std::string, std::string> Environment() const;

    Child StartLauncher(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                        const std::string& dir = "", const StartGate* gate = nullptr);
    Child StartLauncher(const std::vector<std::string>& args) { return StartLauncher(args, Environment()); }
    ChildEnd RunLauncher(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                         const std::string& dir = "");
    ChildEnd RunLauncher(const std::vector<std::string>& args) { return RunLauncher(args, Environment()); }
    // Starts one launcher per argument list, all at the same moment.
    std::vector<Child> StartLaunchersAtOnce(const std::vector<std::vector<std::string>>& argLists);
    // Starts a launcher with the arguments and waits until its main class runs.
    Child StartRunningInstance(const std::vector<std::string>& args);
    // Lets the main class of an instance started with "--wait-for-stop" return and
    // checks that the launcher then ends with 0.
    void StopRunningInstance(const Child& instance);

    // The lines the main class recorded; empty when it did not run.
    std::vector<std::string> Record() const;
    // The "arg=" lines of the record, without the prefix.
    std::vector<std::string> RecordedArgs() const;
    // The command lines the running instance's processor received, one list of
    // "dir=", "arg=" and "thread=" lines per call.
    std::vector<std::vector<std::string>> ForwardedCalls() const;
    // One call of a processor: its "dir=", "arg=" and "thread=" lines and the process
    // id of the IDE whose processor it was.
    struct ForwardedCall {
        std::vector<std::string> lines;
        pid_t ide = -1;
        bool Has(const std::string& arg) const;
    };
    // The calls of every IDE's processor, in the order they were made.
    std::vector<ForwardedCall> ForwardedCallsOfEveryIde() const;

    TempDir temp_;
    const std::string ide_ = temp_ / "ide";
    const std::string exe_ = ide_ + "/bin/brindlestudio64";
    const std::string work_ = temp_ / "work";
    const std::string run_ = temp_ / "run";
    const std::string record_ = temp_ / "record";
    const std::string forwarded_ = temp_ / "forwarded";
    const std::string stop_ = temp_ / "stop";

private:
    std::optional<uid_t> user_;
    std::vector<pid_t> started_;
    int outputs_ = 0;
};

// The message-box line "Error launching BrindleStudio: " + text.
std::string ErrorBox(const std::string& text);

inline constexpr int kLauncherTimeoutMs = 60000;

}  // namespace KestrelTest

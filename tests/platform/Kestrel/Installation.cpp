/*
 * Implements the Installation fixture. Install lays out a copied launcher, a test jar and a
 * vmoptions file below a temporary directory. StartLauncher runs launchers there with a fixed
 * environment and remembers each pid, so TearDown can kill any left running. The Java test classes
 * report back through files: the record file, whose appearance marks a running main class, the
 * stop file that lets that class return, and the forwarded file, which is parsed into calls here.
 */
#include "Installation.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace KestrelTest {

namespace fs = std::filesystem;

void Installation::TearDown()
{
    // A launcher a test left running (it failed early) must not outlive it.
    for (const pid_t pid : started_) {
        // WNOHANG returns 0 only for a child still running; a child already reaped makes waitpid
        // fail, and it is skipped.
        if (waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

void Installation::Install(const std::string& jar)
{
    MakeDirectories(ide_ + "/bin");
    MakeDirectories(ide_ + "/lib");
    MakeDirectories(work_);
    MakeDirectories(temp_ / "home");
    // mkdir with 0700 gives the runtime directory an owner-only mode, which is set explicitly,
    // unlike for the other directories.
    mkdir(run_.c_str(), 0700);
    // Copied, not linked: the launcher finds its installation from its own path.
    fs::copy_file(KESTREL_LAUNCHER_PATH, exe_);
    // owner_all leaves the copy readable, writable and executable by its owner only.
    fs::permissions(exe_, fs::perms::owner_all);
    fs::copy_file(std::string(KESTREL_JAR_DIR) + "/" + jar + ".jar", ide_ + "/lib/app.jar");
    // The vmoptions file sits next to the executable, under the executable's name plus .vmoptions.
    WriteFile(exe_ + ".vmoptions", "-Xmx128m\n-XX:+UseSerialGC\n-XX:TieredStopAtLevel=1\n");
}

void Installation::RunLaunchersAs(uid_t user)
{
    const auto hand = [&](const fs::path& path) {
        // lchown changes a symbolic link itself rather than its target, and the group gets the
        // same number as the user; a failure is recorded, but the walk goes on.
        if (lchown(path.c_str(), user, user) != 0) {
            ADD_FAILURE() << "cannot hand " << path << " to uid " << user;
        }
    };
    hand(temp_.Path());
    for (const auto& entry : fs::recursive_directory_iterator(temp_.Path())) {
        hand(entry.path());
    }
    // Later StartLauncher calls pass user_ on to Start.
    user_ = user;
}

std::map<std::string, std::string> Installation::Environment() const
{
    std::map<std::string, std::string> env{
        {"PATH", "/usr/bin:/bin"},
        {"LC_ALL", "C.UTF-8"},
        {"HOME", temp_ / "home"},
        {"APPDATA", temp_ / "appdata"},
        {"XDG_RUNTIME_DIR", run_},
        {"BRINDLESTUDIO_JDK", KESTREL_JDK_HOME},
        {"KESTREL_TEST_RECORD", record_},
        {"KESTREL_TEST_FORWARDED", forwarded_},
        {"KESTREL_TEST_STOP", stop_},
    };
    // Sanitizer options pass through only when the test process has them set.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            env[name] = value;
        }
    }
    return env;
}

Child Installation::StartLauncher(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                                  const std::string& dir, const StartGate* gate)
{
    // An empty dir means the work directory; outputs_ gives each launcher its own output name:
    // launcher1, launcher2 and so on.
    const Child child =
        Start(exe_, args, dir.empty() ? work_ : dir, env, temp_ / ("launcher" + std::to_string(++outputs_)), gate, user_);
    started_.push_back(child.pid);
    return child;
}

ChildEnd Installation::RunLauncher(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                                   const std::string& dir)
{
    return Wait(StartLauncher(args, env, dir), kLauncherTimeoutMs);
}

std::vector<Child> Installation::StartLaunchersAtOnce(const std::vector<std::vector<std::string>>& argLists)
{
    StartGate gate;
    std::vector<Child> children;
    for (const auto& args : argLists) {
        // Each child waits at the gate, so none runs until all have been started and Open is
        // called.
        children.push_back(StartLauncher(args, Environment(), "", &gate));
    }
    gate.Open();
    return children;
}

Child Installation::StartRunningInstance(const std::vector<std::string>& args)
{
    const Child child = StartLauncher(args);
    // The record file appears once the main class runs; on a timeout, the launcher's error output
    // explains why.
    EXPECT_TRUE(WaitForFile(record_, kLauncherTimeoutMs)) << ReadFile(child.errPath);
    return child;
}

void Installation::StopRunningInstance(const Child& instance)
{
    Touch(stop_);
    const ChildEnd end = Wait(instance, kLauncherTimeoutMs);
    // Removing the stop file after the wait keeps a later instance from returning at once.
    fs::remove(stop_);
    EXPECT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 0) << end.err;
}

std::vector<std::string> Installation::Record() const
{
    return Lines(ReadFile(record_));
}

std::vector<std::string> Installation::RecordedArgs() const
{
    std::vector<std::string> args;
    for (const std::string& line : Record()) {
        // substr(4) strips the "arg=" prefix, so "arg=-l" gives "-l".
        if (line.starts_with("arg=")) {
            args.push_back(line.substr(4));
        }
    }
    return args;
}

bool Installation::ForwardedCall::Has(const std::string& arg) const
{
    return std::find(lines.begin(), lines.end(), "arg=" + arg) != lines.end();
}

std::vector<Installation::ForwardedCall> Installation::ForwardedCallsOfEveryIde() const
{
    std::vector<ForwardedCall> calls;
    // "call" opens a new call and "end" is dropped; lines before the first call are ignored,
    // "ide=" sets the pid through stoi, and every other line is kept in order.
    for (const std::string& line : Lines(ReadFile(forwarded_))) {
        if (line == "call") {
            calls.emplace_back();
        } else if (calls.empty() || line == "end") {
            continue;
        } else if (line.starts_with("ide=")) {
            calls.back().ide = std::stoi(line.substr(4));
        } else {
            calls.back().lines.push_back(line);
        }
    }
    return calls;
}

std::vector<std::vector<std::string>> Installation::ForwardedCalls() const
{
    std::vector<std::vector<std::string>> calls;
    for (ForwardedCall& call : ForwardedCallsOfEveryIde()) {
        // The lines are moved out of the temporary calls, and the pids are dropped.
        calls.push_back(std::move(call.lines));
    }
    return calls;
}

std::string ErrorBox(const std::string& text)
{
    return "Error launching BrindleStudio: " + text + "\n";
}

}  // namespace KestrelTest

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "Installation.h"
#include "Launcher.h"
#include "NamedObjects.h"
#include "Platform.h"
#include "Tracee.h"

namespace {

using namespace KestrelTest;
using namespace Kestrel;
using Strings = std::vector<std::string>;

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// The request area of a running instance's mapping, as this process sees it.
class RequestArea {
public:
    RequestArea(const std::string& run, const std::string& exe)
    {
        ScopedEnvironment env;
        env.Set("XDG_RUNTIME_DIR", run);
        mapping_ = Platform::OpenNamedMapping("LumivaleLauncherMapping." + InstanceKey(exe));
        view_ = Platform::MapView(mapping_);
    }
    ~RequestArea()
    {
        Platform::UnmapView(view_);
        Platform::CloseNamedObject(mapping_);
    }
    RequestArea(const RequestArea&) = delete;
    RequestArea& operator=(const RequestArea&) = delete;

    // The request, read under the area's lock, as the launchers read it.
    std::optional<HandOverRequest> Request() const
    {
        std::optional<HandOverRequest> request;
        if (view_.data != nullptr && Platform::LockNamedObject(mapping_)) {
            request = ParseRequest(ReadRequest(view_));
            Platform::UnlockNamedObject(mapping_);
        }
        return request;
    }
    // The UTF-16 unit at the index of the request text, as it is at this moment.
    char16_t Unit(std::size_t index) const
    {
        if (view_.data == nullptr || kRequestOffset + 2 * index + 1 >= view_.size) {
            return u'\0';
        }
        const auto* bytes = static_cast<const unsigned char*>(view_.data) + kRequestOffset + 2 * index;
        return static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
    }
    // Nothing of any request is left in it.
    bool IsClear() const
    {
        const auto* bytes = static_cast<const unsigned char*>(view_.data);
        return std::all_of(bytes + kRequestOffset, bytes + view_.size, [](unsigned char b) { return b == 0; });
    }

private:
    Platform::NamedObject mapping_;
    Platform::MappedView view_;
};

class SingleInstanceTest : public Installation {
protected:
    std::string IpcDirectory() const { return run_ + "/brindlestudio-ipc"; }

    // Writes a request into the running instance's mapping and wakes it, as a later
    // start does, from this process.
    void SendRawRequest(const std::u16string& request)
    {
        ScopedEnvironment env;
        env.Set("XDG_RUNTIME_DIR", run_);
        const std::string key = InstanceKey(exe_);
        instanceMapping = Platform::OpenNamedMapping("LumivaleLauncherMapping." + key);
        instanceEvent = Platform::CreateNamedEvent("LumivaleLauncherEvent." + key);
        ASSERT_TRUE(Platform::IsOpen(instanceMapping));
        SendCommandLineToFirstInstance(request, kReplyTimeoutMs);
        Platform::CloseNamedObject(instanceEvent);
        Platform::CloseNamedObject(instanceMapping);
    }

    // Waits until the running instance's request area holds a request whose command
    // line ends with the argument. Only a request written whole counts.
    bool WaitForWaitingRequest(const std::string& lastArg)
    {
        const RequestArea area(run_, exe_);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLauncherTimeoutMs);
        for (;;) {
            const std::optional<HandOverRequest> request = area.Request();
            if (request && request->commandLine.ends_with(" " + lastArg)) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(SingleInstanceTest, LaterStartsHandTheirCommandLineToTheRunningInstance)
{
    Install();
    const Child first = StartRunningInstance({"--wait-for-stop"});

    // The named objects are the user's alone.
    EXPECT_EQ(ModeOf(IpcDirectory()), 0700u);
    int objects = 0;
    for (const auto& entry : std::filesystem::directory_iterator(IpcDirectory())) {
        EXPECT_EQ(ModeOf(entry.path()), 0600u) << entry.path();
        ++objects;
    }
    EXPECT_EQ(objects, 3);  // .lock, the instance mapping and the instance event

    // A request whose id is not a number is dropped, not served. The next start
    // writes its own only once the instance has taken this one.
    SendRawRequest(u"/evil\n\"/x\" evil\n../../escape");

    const std::string elsewhere = temp_ / "elsewhere";
    MakeDirectories(elsewhere);
    ChildEnd second = RunLauncher({"-l", "12", "a.txt"}, Environment(), elsewhere);
    ASSERT_TRUE(second.exited) << second.err;
    EXPECT_EQ(second.exitCode, 42) << second.err;

    ChildEnd negative = RunLauncher({"--result=-5"});
    ASSERT_TRUE(negative.exited) << negative.err;
    EXPECT_EQ(negative.exitCode, 251);  // -5 as an exit status

    ChildEnd last = RunLauncher({"notes.txt:3", "/nativesplash", "last"});
    ASSERT_TRUE(last.exited) << last.err;
    EXPECT_EQ(last.exitCode, 42) << last.err;

    const std::string thread = "thread=Kestrel external command processing thread (daemon)";
    EXPECT_EQ(ForwardedCalls(),
              (std::vector<Strings>{{"dir=" + elsewhere, "arg=-l", "arg=12", "arg=a.txt", thread},
                                    {"dir=" + work_, "arg=--result=-5", thread},
                                    {"dir=" + work_, "arg=-l", "arg=3", "arg=notes.txt", "arg=last", thread}}));
    EXPECT_FALSE(std::filesystem::exists(temp_ / "escape"));

    // Once its main class returns, the first instance shuts down, without hanging,
    // and its objects are gone.
    StopRunningInstance(first);
    Strings left;
    for (const auto& entry : std::filesystem::directory_iterator(IpcDirectory())) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, (Strings{".lock"}));
}

// A file whose name looks like file:line reaches the IDE as it is, in the first
// start and in a forwarded line, each looked for from the directory of the start
// that named it; the rewrite still applies to a name that no file has there.
TEST_F(SingleInstanceTest, ExistingFileNamedLikeFileLinePassesAsItIs)
{
    Install();
    const std::string elsewhere = temp_ / "elsewhere";
    Touch(work_ + "/meeting-12:30");
    Touch(elsewhere + "/minutes:5");
    Touch(temp_ / "plans/q3:4");
    const std::string absolute = temp_ / "plans/q3:4";
    const Child first = StartRunningInstance({"meeting-12:30", "minutes:5", absolute, "--wait-for-stop"});
    EXPECT_EQ(RecordedArgs(),
              (Strings{"meeting-12:30", "-l", "5", "minutes", absolute, "--wait-for-stop"}));

    const ChildEnd forwarded = RunLauncher({"minutes:5", "meeting-12:30", absolute}, Environment(), elsewhere);
    ASSERT_TRUE(forwarded.exited) << forwarded.err;
    EXPECT_EQ(forwarded.exitCode, 42) << forwarded.err;
    const std::string thread = "thread=Kestrel external command processing thread (daemon)";
    EXPECT_EQ(ForwardedCalls(), (std::vector<Strings>{{"dir=" + elsewhere, "arg=minutes:5", "arg=-l", "arg=30",
                                                       "arg=meeting-12", "arg=" + absolute, thread}}));
    StopRunningInstance(first);
}

TEST_F(SingleInstanceTest, AnswerAfterTheReplyTimeOutReachesTheStartAndItsCommandLineIsProcessedOnce)
{
    Install();
    const Child first = StartRunningInstance({"--wait-for-stop"});
    // The processor answers three seconds after it took the request: the first
    // wait of the start has ended by then.
    const ChildEnd slow = RunLauncher({"--slow", "--result=7"});
    ASSERT_TRUE(slow.exited) << slow.err;
    EXPECT_EQ(slow.exitCode, 7) << slow.err;
    EXPECT_EQ(slow.err, "");
    const ChildEnd next = RunLauncher({"next"});
    EXPECT_EQ(next.exitCode, 42) << next.err;

    const std::string thread = "thread=Kestrel external command processing thread (daemon)";
    EXPECT_EQ(ForwardedCalls(), (std::vector<Strings>{{"dir=" + work_, "arg=--slow", "arg=--result=7", thread},
                                                      {"dir=" + work_, "arg=next", thread}}));
    StopRunningInstance(first);
}

TEST_F(SingleInstanceTest, CommandLineOfAStartKilledWhileItWaitedIsStillProcessed)
{
    Install();
    const Child first = StartRunningInstance({"--wait-for-stop"});
    const Child slow = StartLauncher({"--slow"});
    ASSERT_TRUE(WaitForFile(forwarded_, kLauncherTimeoutMs));
    // Its command line waits in the request area while the instance is busy; it is
    // killed only once its command line is there (a start killed before it has
    // handed its command line over has nothing to be processed).
    const Child killed = StartLauncher({"killed"});
    ASSERT_TRUE(WaitForWaitingRequest("killed"));
    kill(killed.pid, SIGKILL);
    EXPECT_EQ(Wait(killed, kLauncherTimeoutMs).signal, SIGKILL);

    EXPECT_EQ(Wait(slow, kLauncherTimeoutMs).exitCode, 42);
    EXPECT_EQ(RunLauncher({"next"}).exitCode, 42);
    const std::string thread = "thread=Kestrel external command processing thread (daemon)";
    EXPECT_EQ(ForwardedCalls(), (std::vector<Strings>{{"dir=" + work_, "arg=--slow", thread},
                                                      {"dir=" + work_, "arg=killed", thread},
                                                      {"dir=" + work_, "arg=next", thread}}));
    StopRunningInstance(first);
}

TEST_F(SingleInstanceTest, StartEndedWhileWritingItsCommandLineHandsNothingOver)
{
    Install();
    const Child first = StartRunningInstance({"--wait-for-stop"});
    const RequestArea area(run_, exe_);
    const std::string thread = "thread=Kestrel external command processing thread (daemon)";
    std::vector<Strings> expected;
    // Killed outright, and by Ctrl-C in its terminal.
    for (const int signal : {SIGKILL, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // An earlier command line as long as the next one: its text lay where the
        // next one is written.
        const std::string earlier(400, 'e');
        EXPECT_EQ(RunLauncher({earlier}).exitCode, 42);

        const std::string cut(400, 'c');
        const std::u16string text = BuildRequest(work_, Platform::QuoteCommandLine({exe_, cut}), 0);
        const std::size_t middle = text.find(u'c') + cut.size() / 2;
        const std::size_t end = text.find(u'c') + cut.size() - 1;
        StartGate gate;
        const Child start = StartLauncher({cut}, Environment(), "", &gate);
        Tracee tracee;
        ASSERT_TRUE(tracee.Seize(start.pid)) << std::strerror(errno);
        gate.Open();
        // It writes once it holds the area's lock; it is held in the middle of that.
        ASSERT_TRUE(tracee.RunPastSystemCall(SYS_fcntl, F_OFD_SETLKW));
        ASSERT_TRUE(tracee.StepUntil([&] { return area.Unit(middle) == u'c'; }, 100'000'000));
        ASSERT_NE(area.Unit(end), u'c');
        tracee.End(signal);
        EXPECT_EQ(Wait(start, kLauncherTimeoutMs).signal, signal);

        const ChildEnd later = RunLauncher({"later"});
        EXPECT_EQ(later.exitCode, 42) << later.err;
        // Taking a request clears it: no command line is left in the mapping.
        EXPECT_TRUE(area.IsClear());
        expected.push_back({"dir=" + work_, "arg=" + earlier, thread});
        expected.push_back({"dir=" + work_, "arg=later", thread});
    }
    EXPECT_EQ(ForwardedCalls(), expected);
    StopRunningInstance(first);
}

TEST_F(SingleInstanceTest, InstanceThatEndsWithoutAnsweringLeavesTheLaterStartToRunItself)
{
    Install();
    const Child first = StartRunningInstance({"--wait-for-stop"});
    std::filesystem::remove(record_);

    const ChildEnd orphan = RunLauncher({"--halt=3", "orphan"});
    ASSERT_TRUE(orphan.exited) << orphan.err;
    EXPECT_EQ(orphan.exitCode, 0) << orphan.err;
    EXPECT_EQ(RecordedArgs(), (Strings{"--halt=3", "orphan"}));
    EXPECT_EQ(ForwardedCalls().size(), 1u);
    const ChildEnd firstEnd = Wait(first, kLauncherTimeoutMs);
    EXPECT_EQ(firstEnd.exitCode, 3);
}

TEST_F(SingleInstanceTest, UnansweredHandOverEndsWith116AfterSixAttempts)
{
    Install();
    // A first instance that never answers: this process is elected and serves nothing.
    ScopedEnvironment env;
    env.Set("XDG_RUNTIME_DIR", run_);
    ScopedModulePath modulePath(exe_);
    ASSERT_TRUE(ElectFirstInstance());
    ASSERT_TRUE(Platform::IsOpen(instanceMapping));

    // Help needs no running instance, also in a later start.
    const ChildEnd help = RunLauncher({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.err.starts_with("Command-line Options: Usage:\n")) << help.err;

    const auto start = std::chrono::steady_clock::now();
    const ChildEnd end = RunLauncher({"a.txt"});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.exitCode, 116) << end.err;
    EXPECT_EQ(end.err, "Error: Error For an instance already exists.\n");
    EXPECT_GE(took, std::chrono::milliseconds(6 * 2000 - 200));
    EXPECT_FALSE(std::filesystem::exists(record_));  // it never started a JVM

    Platform::CloseNamedObject(instanceEvent);
    Platform::CloseNamedObject(instanceMapping);
}

TEST_F(SingleInstanceTest, CrashedInstanceDoesNotBlockLaterStarts)
{
    Install();
    const Child first = StartRunningInstance({"--sleep"});
    kill(first.pid, SIGKILL);
    const ChildEnd killed = Wait(first, 10000);
    ASSERT_EQ(killed.signal, SIGKILL);
    std::filesystem::remove(record_);

    const ChildEnd next = RunLauncher({"after-crash"});
    ASSERT_TRUE(next.exited) << next.err;
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(RecordedArgs(), (Strings{"after-crash"}));
}

TEST_F(SingleInstanceTest, MissingProcessorClassLetsTheLaterStartRunItself)
{
    Install("ide-no-processor");
    const Child first = StartRunningInstance({"--sleep"});
    std::filesystem::remove(record_);

    const ChildEnd second = RunLauncher({"second"});
    ASSERT_TRUE(second.exited) << second.err;
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(RecordedArgs(), (Strings{"second"}));
    EXPECT_FALSE(std::filesystem::exists(forwarded_));
    kill(first.pid, SIGKILL);
}

}  // namespace

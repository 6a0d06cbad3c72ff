// The built adapter started as every DAP client starts it: pipes on descriptors 0 and 1,
// framed messages in and out, and the end of the run when the client closes its side.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace {

using nlohmann::json;
using Dap::Test::TempDir;

constexpr int TIMEOUT_MS = 60000;

// How the adapter is started beyond its log directory.
struct AdapterOptions {
    std::vector<std::string> args;
    // Standard error on the pipe of standard output, as a client that starts the adapter with 2>&1.
    bool errorOnOutput = false;
    // NAME=value entries added to the adapter's environment.
    std::vector<std::string> environment;
    // A file that standard error is written to instead of the test's own, when not empty.
    std::string errorFile;
};

// One ferrand child with a pipe into its standard input and one out of its standard output.
class AdapterProcess {
public:
    explicit AdapterProcess(const std::string& logDir, const AdapterOptions& options = {})
    {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        std::vector<std::string> args = {FERRAND_BIN, "--debuggertype=lldbapi", "--logpath=" + logDir};
        args.insert(args.end(), options.args.begin(), options.args.end());
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            if (options.errorOnOutput) {
                dup2(out[1], 2);
            }
            if (!options.errorFile.empty()) {
                dup2(open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            }
            for (const std::string& entry : options.environment) {
                putenv(const_cast<char*>(entry.c_str()));
            }
            // LLDB's embedded Python and the adapter's process-wide services are never
            // freed; a sanitizer build must not turn that into a failing exit code.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
            execv(FERRAND_BIN, argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input = in[1];
        output = out[0];
    }

    ~AdapterProcess()
    {
        CloseInput();
        if (output >= 0) {
            close(output);
        }
        if (pid > 0 && !exitStatus) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    void Write(const std::string& bytes)
    {
        ASSERT_EQ(write(input, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    void CloseInput()
    {
        if (input >= 0) {
            close(input);
            input = -1;
        }
    }

    // The body of the next frame on the adapter's standard output. The stream must hold
    // nothing but frames: a byte that does not begin a "Content-Length: " header fails
    // the test, as it would break any client's framing.
    std::optional<json> ReadFrame()
    {
        size_t end;
        while ((end = pending.find("\r\n\r\n")) == std::string::npos || pending.size() < end + 4 + BodyLength(end)) {
            if (!StartsLikeAHeader()) {
                ADD_FAILURE() << "bytes between frames: " << pending;
                return std::nullopt;
            }
            if (!ReadMore()) {
                EXPECT_EQ(pending, "") << "a partial frame before the end of the output";
                return std::nullopt;
            }
        }
        if (!StartsLikeAHeader() || end <= HEADER.size()) {
            ADD_FAILURE() << "bytes between frames: " << pending;
            return std::nullopt;
        }
        size_t length = BodyLength(end);
        std::string body = pending.substr(end + 4, length);
        pending.erase(0, end + 4 + length);
        json value = json::parse(body);
        EXPECT_EQ(body, value.dump(4));
        return value;
    }

    // Every frame up to the end of the adapter's output.
    std::vector<json> ReadToEnd()
    {
        std::vector<json> frames;
        while (auto frame = ReadFrame()) {
            frames.push_back(std::move(*frame));
        }
        return frames;
    }

    pid_t Pid() const { return pid; }

    // The exit status once the process has ended within the timeout.
    std::optional<int> WaitForExit()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMEOUT_MS);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exitStatus = status;
                return status;
            }
            usleep(20000);
        }
        return std::nullopt;
    }

private:
    static inline const std::string HEADER = "Content-Length: ";

    // Whether the pending bytes can still be the start of "Content-Length: " + digits + "\r\n\r\n".
    bool StartsLikeAHeader() const
    {
        size_t prefix = std::min(pending.size(), HEADER.size());
        if (pending.compare(0, prefix, HEADER, 0, prefix) != 0) {
            return false;
        }
        size_t digitsEnd = pending.find_first_not_of("0123456789", prefix);
        return digitsEnd == std::string::npos || pending.compare(digitsEnd, 4, "\r\n\r\n", 0,
            std::min<size_t>(4, pending.size() - digitsEnd)) == 0;
    }

    size_t BodyLength(size_t headerEnd)
    {
        const std::string digits = pending.substr(HEADER.size(), headerEnd - HEADER.size());
        return digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ? 0 : std::stoul(digits);
    }

    bool ReadMore()
    {
        pollfd ready = {output, POLLIN, 0};
        if (poll(&ready, 1, TIMEOUT_MS) <= 0) {
            return false;
        }
        char chunk[4096];
        ssize_t n = read(output, chunk, sizeof(chunk));
        if (n <= 0) {
            return false;
        }
        pending.append(chunk, static_cast<size_t>(n));
        return true;
    }

    pid_t pid = -1;
    int input = -1;
    int output = -1;
    std::string pending;
    std::optional<int> exitStatus;
};

std::string FramedJson(const json& body)
{
    std::string text = body.dump();
    return "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
}

TEST(ConsoleEndToEndTest, AnswersOverPipesAndEndsWhenInputCloses)
{
    TempDir logs;
    AdapterProcess adapter(logs.Path());
    json initialize = {{"seq", 1}, {"type", "request"}, {"command", "initialize"},
        {"arguments", {{"adapterID", "ferrand-test"}, {"linesStartAt1", true}}}};
    // Garbage and a broken frame first: the adapter drops them and keeps serving.
    std::string frames = "noise" + std::string("Content-Length: 7\r\n\r\n{\"seq\":") + FramedJson(initialize);
    // Split across writes, as a client's pipe may deliver it.
    adapter.Write(frames.substr(0, 30));
    adapter.Write(frames.substr(30));
    std::optional<json> response;
    while ((response = adapter.ReadFrame()) && (*response)["type"] != "response") {
    }
    ASSERT_TRUE(response) << "no response to initialize";
    EXPECT_EQ((*response)["command"], "initialize");
    EXPECT_EQ((*response)["request_seq"], 1);
    EXPECT_EQ((*response)["success"], true);
    adapter.CloseInput();
    std::optional<int> status = adapter.WaitForExit();
    ASSERT_TRUE(status) << "ferrand did not end after its standard input closed";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST(ConsoleEndToEndTest, EndsWithZeroWhenInputClosesBeforeAnyRequest)
{
    TempDir logs;
    AdapterProcess adapter(logs.Path());
    adapter.CloseInput();
    std::optional<int> status = adapter.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_FALSE(adapter.ReadFrame());
}

// LLDB's script interpreter writes to the process's standard output in several ways;
// none of it may land between the frames on the DAP stream.
TEST(ConsoleEndToEndTest, OnlyFramesReachTheClientWhateverLLDBsScriptsWrite)
{
    TempDir logs;
    AdapterProcess adapter(logs.Path());
    const std::string commands[] = {"script print(\"printed\")",
        "script import sys; sys.stdout.write(\"written\"); sys.stdout.flush()",
        "script import os; os.write(1, b\"raw bytes\")"};
    std::string frames = FramedJson({{"seq", 1}, {"type", "request"}, {"command", "initialize"},
        {"arguments", {{"adapterID", "ferrand-test"}}}});
    int seq = 1;
    for (const std::string& command : commands) {
        frames += FramedJson({{"seq", ++seq}, {"type", "request"}, {"command", "debugInConsole"},
            {"arguments", {{"debugCommand", command}}}});
    }
    adapter.Write(frames);
    int answered = 0;
    while (answered < seq) {
        std::optional<json> frame = adapter.ReadFrame();
        ASSERT_TRUE(frame) << "after " << answered << " answers";
        answered += (*frame)["type"] == "response" ? 1 : 0;
    }
    adapter.CloseInput();
    EXPECT_TRUE(adapter.ReadToEnd().empty());
    std::optional<int> status = adapter.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
}

// A request that never finishes (here a console command that sleeps for an hour) must
// not keep the program alive once the client has gone away.
TEST(ConsoleEndToEndTest, EndsWhenTheClientLeavesDuringARequestThatNeverEnds)
{
    TempDir logs;
    AdapterProcess adapter(logs.Path());
    adapter.Write(FramedJson({{"seq", 1}, {"type", "request"}, {"command", "initialize"},
                      {"arguments", {{"adapterID", "ferrand-test"}}}}) +
        FramedJson({{"seq", 2}, {"type", "request"}, {"command", "debugInConsole"},
            {"arguments", {{"debugCommand", "script import time; time.sleep(3600)"}}}}));
    std::optional<json> frame;
    while ((frame = adapter.ReadFrame()) && (*frame)["type"] != "response") {
    }
    ASSERT_TRUE(frame) << "no response to initialize";
    adapter.CloseInput();
    std::optional<int> status = adapter.WaitForExit();
    ASSERT_TRUE(status) << "ferrand did not end after its client left";
    EXPECT_TRUE(WIFEXITED(*status));
}

struct EndOfInputCase {
    const char* name;
    int threadsRequests;  // after "initialize"
};

std::ostream& operator<<(std::ostream& out, const EndOfInputCase& c)
{
    return out << c.name;
}

class EndOfInputTest : public testing::TestWithParam<EndOfInputCase> {};

// A client that writes its requests and closes its side at once still gets every answer,
// and the program then ends as it does at any end of input.
TEST_P(EndOfInputTest, AnswersEveryRequestReceivedBeforeTheEnd)
{
    TempDir logs;
    AdapterProcess adapter(logs.Path());
    std::string frames = FramedJson({{"seq", 1}, {"type", "request"}, {"command", "initialize"},
        {"arguments", {{"adapterID", "ferrand-test"}}}});
    const int last = 1 + GetParam().threadsRequests;
    for (int seq = 2; seq <= last; ++seq) {
        frames += FramedJson({{"seq", seq}, {"type", "request"}, {"command", "threads"}});
    }
    adapter.Write(frames);
    adapter.CloseInput();
    std::vector<int> answered;
    for (const json& frame : adapter.ReadToEnd()) {
        if (frame["type"] == "response") {
            answered.push_back(frame["request_seq"]);
        }
    }
    std::vector<int> expected(static_cast<size_t>(last));
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(answered, expected);
    std::optional<int> status = adapter.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, EndOfInputTest,
    testing::Values(EndOfInputCase{"InitializeAndThreads", 1}, EndOfInputCase{"OneHundredAndOne", 100}),
    [](const auto& info) { return std::string(info.param.name); });

// A client that merged the adapter's standard error into its standard output (2>&1)
// reads nothing but frames, and an answer to every request, whatever the adapter, LLDB
// or its scripts would say on standard error.
class MergedStandardErrorTest : public testing::Test {
protected:
    static json Request(int seq, const std::string& command, const json& arguments = nullptr)
    {
        json request = {{"seq", seq}, {"type", "request"}, {"command", command}};
        if (!arguments.is_null()) {
            request["arguments"] = arguments;
        }
        return request;
    }

    // Reads every frame to the end of the output (failing on any other byte) and expects
    // an answer to each of the requests first to last.
    static void ExpectRequestsAnswered(AdapterProcess& adapter, int first, int last)
    {
        std::vector<int> answered;
        for (const json& frame : adapter.ReadToEnd()) {
            if (frame["type"] == "response") {
                answered.push_back(frame["request_seq"]);
            }
        }
        std::vector<int> expected(static_cast<size_t>(last - first + 1));
        std::iota(expected.begin(), expected.end(), first);
        EXPECT_EQ(answered, expected);
    }

    // The name of the run's first log file in dir; empty when there is none.
    static std::string FirstLogIn(const std::string& dir)
    {
        std::string found;
        DIR* listing = opendir(dir.c_str());
        for (dirent* entry = listing != nullptr ? readdir(listing) : nullptr; entry != nullptr;
             entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.rfind("ferrand_", 0) == 0 && name.size() > 6 && name.substr(name.size() - 6) == "_1.log") {
                found = name;
            }
        }
        if (listing != nullptr) {
            closedir(listing);
        }
        return found;
    }

    const json initialize = Request(1, "initialize", {{"adapterID", "ferrand-test"}});
};

// With a limit of 1 MiB, a request of more than that fills the first log file, and the
// next file cannot be opened: a directory holds its name.
TEST_F(MergedStandardErrorTest, TheLogFileThatCannotBeOpenedAtARotation)
{
    TempDir logs;
    AdapterProcess adapter(logs.Path(), {{"--logsize=1"}, true, {}, ""});
    adapter.Write(FramedJson(initialize));
    ASSERT_TRUE(adapter.ReadFrame()) << "no answer to initialize";
    std::string first = FirstLogIn(logs.Path());
    ASSERT_FALSE(first.empty());
    std::string second = logs.File(first.replace(first.size() - 6, 6, "_2.log"));
    ASSERT_EQ(mkdir(second.c_str(), 0700), 0);
    adapter.Write(FramedJson(Request(2, "threads", {{"padding", std::string(1536 * 1024, 'x')}})) +
        FramedJson(Request(3, "threads")));
    adapter.CloseInput();
    ExpectRequestsAnswered(adapter, 2, 3);
    std::optional<int> status = adapter.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
}

// The first log file cannot be opened either: the log path is a file.
TEST_F(MergedStandardErrorTest, TheLogFileThatCannotBeOpenedAtTheStart)
{
    TempDir dir;
    std::ofstream(dir.File("a-file")) << "not a directory\n";
    AdapterProcess adapter(dir.File("a-file"), {{}, true, {}, ""});
    adapter.Write(FramedJson(initialize) + FramedJson(Request(2, "threads")));
    adapter.CloseInput();
    ExpectRequestsAnswered(adapter, 1, 2);
}

// With PYTHONVERBOSE set, LLDB's embedded Python says every import on standard error,
// from the moment the debugger is created, before any request.
TEST_F(MergedStandardErrorTest, WhatPythonSaysWhileTheDebuggerIsCreated)
{
    TempDir logs;
    AdapterProcess adapter(logs.Path(), {{}, true, {"PYTHONVERBOSE=1"}, ""});
    adapter.Write(FramedJson(initialize) + FramedJson(Request(2, "threads")));
    adapter.CloseInput();
    ExpectRequestsAnswered(adapter, 1, 2);
}

// A standard error of its own still shows what was written there.
TEST_F(MergedStandardErrorTest, ASeparateStandardErrorStillShowsWhatPythonSays)
{
    TempDir logs;
    TempDir errors;
    AdapterProcess adapter(logs.Path(), {{}, false, {"PYTHONVERBOSE=1"}, errors.File("stderr")});
    adapter.Write(FramedJson(initialize) + FramedJson(Request(2, "threads")));
    adapter.CloseInput();
    ExpectRequestsAnswered(adapter, 1, 2);
    std::ifstream written(errors.File("stderr"));
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("import "), std::string::npos) << text;
}

TEST_F(MergedStandardErrorTest, WhatLLDBsScriptsWriteToStandardError)
{
    TempDir logs;
    AdapterProcess adapter(logs.Path(), {{}, true, {}, ""});
    adapter.Write(FramedJson(initialize) +
        FramedJson(Request(2, "debugInConsole",
            {{"debugCommand", "script import sys; sys.stderr.write(\"written\"); sys.stderr.flush()"}})) +
        FramedJson(Request(3, "debugInConsole", {{"debugCommand", "script import os; os.write(2, b\"raw bytes\")"}})) +
        FramedJson(Request(4, "debugInConsole", {{"debugCommand", "script raise RuntimeError(\"raised\")"}})));
    adapter.CloseInput();
    ExpectRequestsAnswered(adapter, 1, 4);
}

// The crash report's name holds a file of another user, which the report never writes
// into; the adapter then dies of the signal, after the frames it has sent.
TEST_F(MergedStandardErrorTest, TheCrashReportThatCannotBeWritten)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "a file of another user needs root to make; this test runs as uid " << geteuid();
    }
    TempDir logs;
    const time_t now = time(nullptr);
    for (time_t second = now - 1; second < now + 120; ++second) {
        tm local {};
        localtime_r(&second, &local);
        char stamp[16];
        strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &local);
        const std::string report = logs.File(std::string("ferrand_") + stamp + ".dmp");
        std::ofstream(report) << "planted\n";
        ASSERT_EQ(chown(report.c_str(), 65534, 65534), 0);
    }
    AdapterProcess adapter(logs.Path(), {{}, true, {}, ""});
    adapter.Write(FramedJson(initialize));
    ASSERT_TRUE(adapter.ReadFrame()) << "no answer to initialize";
    ASSERT_EQ(kill(adapter.Pid(), SIGSEGV), 0);
    EXPECT_TRUE(adapter.ReadToEnd().empty());
    std::optional<int> status = adapter.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV);
}

}  // namespace

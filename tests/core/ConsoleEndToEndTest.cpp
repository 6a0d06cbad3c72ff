// The built adapter started as every DAP client starts it: pipes on descriptors 0 and 1,
// framed messages in and out, and the end of the run when the client closes its side.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace {

using nlohmann::json;
using Dap::Test::TempDir;

constexpr int TIMEOUT_MS = 60000;

// One ferrand child with a pipe into its standard input and one out of its standard output.
class AdapterProcess {
public:
    explicit AdapterProcess(const std::string& logDir)
    {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // LLDB's embedded Python and the adapter's process-wide services are never
            // freed; a sanitizer build must not turn that into a failing exit code.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
            std::string logPath = "--logpath=" + logDir;
            execl(FERRAND_BIN, FERRAND_BIN, "--debuggertype=lldbapi", logPath.c_str(), static_cast<char*>(nullptr));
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

    // The body of the next frame on the adapter's standard output.
    std::optional<json> ReadFrame()
    {
        size_t end;
        while ((end = pending.find("\r\n\r\n")) == std::string::npos || pending.size() < end + 4 + BodyLength(end)) {
            if (!ReadMore()) {
                return std::nullopt;
            }
        }
        EXPECT_EQ(pending.compare(0, 16, "Content-Length: "), 0) << pending;
        size_t length = BodyLength(end);
        std::string body = pending.substr(end + 4, length);
        pending.erase(0, end + 4 + length);
        json value = json::parse(body);
        EXPECT_EQ(body, value.dump(4));
        return value;
    }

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
    size_t BodyLength(size_t headerEnd) { return std::stoul(pending.substr(16, headerEnd - 16)); }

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

std::string Frame(const json& body)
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
    std::string frames = "noise" + std::string("Content-Length: 7\r\n\r\n{\"seq\":") + Frame(initialize);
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

}  // namespace

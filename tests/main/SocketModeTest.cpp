// Socket mode of the built ferrand: one DAP client on 127.0.0.1, a second client
// closed at once, the end of the run after the session, and a port already in use.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "support/FreePort.h"
#include "support/ProcessRunner.h"
#include "support/TempDir.h"

namespace {

using Dap::Test::TempDir;
using Json = nlohmann::json;
using namespace std::chrono_literals;
using Dap::Test::FreePort;

constexpr auto WAIT = 30s;
constexpr int REJECTED_STATUS = 255;  // -1 as the shell sees it


// The adapter in socket mode, logging into its own directory, where its standard error
// goes to the file ERRORS.
class Adapter {
public:
    static constexpr const char* ERRORS = "errors.txt";

    Adapter(const TempDir& dir, int port)
    {
        std::vector<std::string> args{FERRAND_BIN, "--debuggertype=lldbapi", "--port=" + std::to_string(port),
            "--logpath=" + dir.Path()};
        // In a sanitizer build, LLDB's embedded Python leaves allocations at exit that are
        // not the adapter's; the transport's own are checked by the channel tests.
        std::vector<char*> env{const_cast<char*>("ASAN_OPTIONS=detect_leaks=0")};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::string(*entry).rfind("ASAN_OPTIONS=", 0) != 0) {
                env.push_back(*entry);
            }
        }
        env.push_back(nullptr);
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        const std::string errors = dir.File(ERRORS);
        pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            execve(FERRAND_BIN, argv.data(), env.data());
            _exit(127);
        }
    }
    ~Adapter()
    {
        if (pid > 0 && !exitCode) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // The exit code once the adapter has ended, or nothing when it still runs.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout = WAIT)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!exitCode && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        return exitCode;
    }

private:
    pid_t pid = -1;
    std::optional<int> exitCode;
};

// A DAP client on a TCP connection to the adapter.
class SocketClient {
public:
    // Retries until the adapter listens.
    explicit SocketClient(int port)
    {
        auto deadline = std::chrono::steady_clock::now() + WAIT;
        while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
            fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
                close(fd);
                fd = -1;
                std::this_thread::sleep_for(20ms);
            }
        }
    }
    ~SocketClient() { Close(); }

    bool Connected() const { return fd >= 0; }
    // Ends the client's side of the stream; the adapter's side stays readable.
    void CloseOutput() { shutdown(fd, SHUT_WR); }
    // Every response up to the end of the adapter's output, events skipped.
    std::vector<Json> ResponsesToEnd()
    {
        std::vector<Json> responses;
        while (auto message = Next()) {
            if ((*message)["type"] == "response") {
                responses.push_back(std::move(*message));
            }
        }
        return responses;
    }
    void Close()
    {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }

    void Request(int seq, const std::string& command, const Json& arguments)
    {
        std::string body = Json{{"seq", seq}, {"type", "request"}, {"command", command}, {"arguments", arguments}}.dump();
        std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    }

    // The response to the request of that seq, skipping events.
    std::optional<Json> Response(int seq)
    {
        while (auto message = Next()) {
            if ((*message)["type"] == "response" && (*message)["request_seq"] == seq) {
                return message;
            }
        }
        return std::nullopt;
    }

    // True when the adapter has closed the connection, after any bytes still pending.
    bool SeesEnd()
    {
        while (Fill()) {
        }
        return ended;
    }

private:
    std::optional<Json> Next()
    {
        while (true) {
            size_t header = buffer.find("\r\n\r\n");
            if (header != std::string::npos) {
                size_t length = std::stoul(buffer.substr(buffer.find(':') + 1, header));
                if (buffer.size() >= header + 4 + length) {
                    Json message = Json::parse(buffer.substr(header + 4, length));
                    buffer.erase(0, header + 4 + length);
                    return message;
                }
            }
            if (!Fill()) {
                return std::nullopt;
            }
        }
    }

    bool Fill()
    {
        pollfd ready{fd, POLLIN, 0};
        if (ended || poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(WAIT).count())) <= 0) {
            return false;
        }
        char chunk[65536];
        ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0) {
            ended = true;
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int fd = -1;
    std::string buffer;
    bool ended = false;
};

std::string LogText(const std::string& dir)
{
    std::ostringstream text;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".log") {
            text << std::ifstream(entry.path()).rdbuf();
        }
    }
    return text.str();
}

// The port of the adapter's line that says where it listens, once it has written the line
// whole; nothing when no such line came.
std::optional<int> SaidListeningPort(const TempDir& dir)
{
    const std::regex said("ferrand: listening on 127\\.0\\.0\\.1:([0-9]+)\n");
    auto deadline = std::chrono::steady_clock::now() + WAIT;
    do {
        std::ostringstream text;
        text << std::ifstream(dir.File(Adapter::ERRORS)).rdbuf();
        std::smatch match;
        const std::string errors = text.str();
        if (std::regex_match(errors, match, said)) {
            return std::stoi(match[1]);
        }
        if (!errors.empty() && errors.back() == '\n') {
            ADD_FAILURE() << "standard error: " << errors;
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

const Json INITIALIZE = {{"clientID", "test"}, {"adapterID", "ferrand"}, {"linesStartAt1", true},
    {"columnsStartAt1", true}, {"pathFormat", "path"}};

// /proc/net/tcp lists the listening sockets with their local address in hex.
bool ListensOnLoopbackOnly(int port)
{
    std::ifstream table("/proc/net/tcp");
    char portHex[8];
    snprintf(portHex, sizeof(portHex), ":%04X", port);
    bool loopback = false;
    bool other = false;
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 8 && local.substr(8) == portHex) {
            (local.substr(0, 8) == "0100007F" ? loopback : other) = true;
        }
    }
    return loopback && !other;
}

TEST(SocketModeTest, ServesOneClientRefusesASecondAndEndsAfterDisconnect)
{
    TempDir dir;
    const int port = FreePort();
    Adapter adapter(dir, port);
    SocketClient first(port);
    ASSERT_TRUE(first.Connected());
    EXPECT_TRUE(ListensOnLoopbackOnly(port));

    first.Request(1, "initialize", INITIALIZE);
    auto initialized = first.Response(1);
    ASSERT_TRUE(initialized);
    EXPECT_EQ((*initialized)["command"], "initialize");
    EXPECT_EQ((*initialized)["success"], true);

    SocketClient second(port);
    ASSERT_TRUE(second.Connected());
    EXPECT_TRUE(second.SeesEnd());

    first.Request(2, "disconnect", Json::object());
    auto disconnected = first.Response(2);
    ASSERT_TRUE(disconnected);
    EXPECT_EQ((*disconnected)["command"], "disconnect");
    EXPECT_EQ((*disconnected)["success"], true);
    EXPECT_EQ(adapter.WaitExit(), 0);

    std::string log = LogText(dir.Path());
    EXPECT_NE(log.find("Single SessionMode Socket is already connected, close current channel, "
                       "channelServerId: 0, channelId: 1"),
        std::string::npos);
}

// Once it listens the adapter says where on standard error, with the port the system
// chose when it was given port 0, and a client then reaches it there.
class ListeningLineTest : public testing::TestWithParam<bool> {};

TEST_P(ListeningLineTest, SaysWhereItListensAndServesThere)
{
    const bool systemChooses = GetParam();
    TempDir dir;
    const int port = systemChooses ? 0 : FreePort();
    Adapter adapter(dir, port);
    const std::optional<int> said = SaidListeningPort(dir);
    ASSERT_TRUE(said);
    if (systemChooses) {
        EXPECT_GT(*said, 0);
    } else {
        EXPECT_EQ(*said, port);
    }
    EXPECT_TRUE(ListensOnLoopbackOnly(*said));
    SocketClient client(*said);
    ASSERT_TRUE(client.Connected());
    client.Request(1, "initialize", INITIALIZE);
    auto initialized = client.Response(1);
    ASSERT_TRUE(initialized);
    EXPECT_EQ((*initialized)["success"], true);
    client.Close();
    EXPECT_EQ(adapter.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ListeningLineTest, testing::Bool(),
    [](const auto& info) { return std::string(info.param ? "PortZero" : "PortGiven"); });

TEST(SocketModeTest, EndsWhenTheClientGoesAway)
{
    TempDir dir;
    const int port = FreePort();
    Adapter adapter(dir, port);
    SocketClient client(port);
    ASSERT_TRUE(client.Connected());
    client.Request(1, "initialize", INITIALIZE);
    ASSERT_TRUE(client.Response(1));
    client.Close();
    EXPECT_EQ(adapter.WaitExit(), 0);
}

// A client that half-closes its connection after its requests still gets every answer
// before the adapter closes the connection and ends.
TEST(SocketModeTest, AnswersEveryRequestSentBeforeAHalfClose)
{
    TempDir dir;
    const int port = FreePort();
    Adapter adapter(dir, port);
    SocketClient client(port);
    ASSERT_TRUE(client.Connected());
    client.Request(1, "initialize", INITIALIZE);
    for (int seq = 2; seq <= 5; ++seq) {
        client.Request(seq, "threads", Json::object());
    }
    client.CloseOutput();
    std::vector<int> answered;
    for (const Json& response : client.ResponsesToEnd()) {
        answered.push_back(response["request_seq"]);
    }
    EXPECT_EQ(answered, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(client.SeesEnd());
    EXPECT_EQ(adapter.WaitExit(), 0);
}

// A launch that asks the client to run the program in its terminal is answered when the
// client half-closes instead of answering: no answer can come any more.
TEST(SocketModeTest, AnswersALaunchWaitingForRunInTerminalAtAHalfClose)
{
    TempDir dir;
    const int port = FreePort();
    Adapter adapter(dir, port);
    SocketClient client(port);
    ASSERT_TRUE(client.Connected());
    Json initialize = INITIALIZE;
    initialize["supportsRunInTerminalRequest"] = true;
    client.Request(1, "initialize", initialize);
    client.Request(2, "launch", {{"program", DEBUGGEE_PROBE}, {"externalConsole", false}});
    client.CloseOutput();
    std::vector<Json> responses = client.ResponsesToEnd();
    ASSERT_EQ(responses.size(), 2U);
    EXPECT_EQ(responses[1]["request_seq"], 2);
    EXPECT_EQ(responses[1]["success"], false);
    EXPECT_EQ(responses[1]["message"], "ERROR: runInTerminal response not received, the client has ended its input.");
    EXPECT_TRUE(client.SeesEnd());
    EXPECT_EQ(adapter.WaitExit(), 0);
}

TEST(SocketModeTest, KeepsWaitingUntilAClientCame)
{
    TempDir dir;
    const int port = FreePort();
    Adapter adapter(dir, port);
    EXPECT_FALSE(adapter.WaitExit(1500ms));
    SocketClient client(port);
    ASSERT_TRUE(client.Connected());
    client.Close();
    EXPECT_EQ(adapter.WaitExit(), 0);
}

TEST(SocketModeTest, PortInUseIsAnErrorAndExitsWithMinusOne)
{
    int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);

    TempDir dir;
    Adapter adapter(dir, ntohs(address.sin_port));
    EXPECT_EQ(adapter.WaitExit(), REJECTED_STATUS);
    std::string log = LogText(dir.Path());
    EXPECT_NE(log.find("[Error] (SocketServer.cpp, Start, line: "), std::string::npos) << log;
    EXPECT_NE(log.find("SocketServer start failed!"), std::string::npos);
    close(holder);
}

// A port that cannot be listened on is said on standard error with the system's reason.
struct ListenFailureCase {
    const char* name;
    bool taken;  // another socket listens on the port; otherwise a port below 1024, as a user without privileges
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const ListenFailureCase& c)
{
    return out << c.name;
}

class ListenFailureTest : public testing::TestWithParam<ListenFailureCase> {};

TEST_P(ListenFailureTest, SaysTheAddressAndTheReasonOnStandardError)
{
    const ListenFailureCase& c = GetParam();
    int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = c.taken ? 0 : htons(1);
    socklen_t length = sizeof(address);
    if (c.taken) {
        ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(listen(holder, 1), 0);
        ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    } else if (int start = 0; std::ifstream("/proc/sys/net/ipv4/ip_unprivileged_port_start") >> start && start <= 1) {
        GTEST_SKIP() << "no port needs privileges here: ip_unprivileged_port_start is " << start;
    }
    const std::string port = std::to_string(ntohs(address.sin_port));

    TempDir dir;
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    std::vector<std::string> args{"--debuggertype=lldbapi", "--port=" + port, "--logpath=" + dir.Path()};
    std::string program = FERRAND_BIN;
    // As root the adapter runs as nobody, who needs privileges for a low port.
    if (!c.taken && geteuid() == 0) {
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program});
        program = "/usr/bin/setpriv";
    }
    auto result = Dap::Test::RunProcess(program, args, dir.Path());
    EXPECT_EQ(result.exitCode, REJECTED_STATUS);
    EXPECT_EQ(result.errors, "ERROR: Cannot listen on 127.0.0.1:" + port + ": " + c.reason + ".\n");
    close(holder);
}

INSTANTIATE_TEST_SUITE_P(Table, ListenFailureTest,
    testing::Values(ListenFailureCase{"PortTaken", true, "address already in use"},
        ListenFailureCase{"PortNeedingPrivileges", false, "permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

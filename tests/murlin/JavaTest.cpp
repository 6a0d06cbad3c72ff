// libmurlin.so as the JVM loads it: the scenario programs under java/murlintest
// run in a java child process against the built library.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <thread>
#include <unistd.h>

#include "LocalSocket.h"
#include "ServerSocket.h"
#include "TestSupport.h"

using murlin_test::RemoveAtEnd;
using murlin_test::StartJava;
using murlin_test::UniqueName;

namespace {

constexpr int kId = 5;

// Runs one scenario and expects it to pass with no complaint of -Xcheck:jni; its output.
std::string ExpectScenarioPasses(const std::vector<std::string>& arguments,
                                 const std::string& classPath = MURLIN_TEST_CLASSES)
{
    auto java = StartJava(arguments, classPath);
    int status = java.Wait();
    std::string output = java.Output();
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("PASS\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
    return output;
}

// A scenario that serves a pipe of its own.
class JavaPipeTest : public testing::Test {
protected:
    std::string name = UniqueName();
    RemoveAtEnd removePath{"/tmp/" + name + "_" + std::to_string(kId) + "_commandPipe"};
};

}  // namespace

TEST_F(JavaPipeTest, ClientAndServerTalkInOneJvm)
{
    ExpectScenarioPasses({"murlintest.SocketChecks", "client-server", name, std::to_string(kId)});
}

TEST_F(JavaPipeTest, SizesAreBoundByTheJavaArray)
{
    ExpectScenarioPasses({"murlintest.SocketChecks", "read-bounds", name, std::to_string(kId)});
}

TEST_F(JavaPipeTest, ClosedHandlesAreNotClosedAgain)
{
    ExpectScenarioPasses({"murlintest.SocketChecks", "closed-twice", name, std::to_string(kId)});
}

TEST_F(JavaPipeTest, ReadStoresOnlyTheBytesItReceived)
{
    ExpectScenarioPasses({"murlintest.SocketChecks", "only-read-bytes-change", name, std::to_string(kId)});
}

TEST_F(JavaPipeTest, ReadOfSize0AnswersAtOnce)
{
    ExpectScenarioPasses({"murlintest.SocketChecks", "read-nothing", name, std::to_string(kId)});
}

TEST(JavaSocketTest, ConnectWithNobodyListeningGivesHandle0)
{
    ExpectScenarioPasses({"murlintest.SocketChecks", "nobody-listens", UniqueName()});
}

TEST(JavaSocketTest, ConnectToAListenerOfAnotherUserGivesHandle0)
{
    if (std::string why = murlin_test::WhyNoOtherUser(); !why.empty()) {
        GTEST_SKIP() << "cannot run a listener as another user: " << why;
    }
    std::string name = UniqueName();
    std::string path = "/tmp/" + name + "_commandPipe";
    RemoveAtEnd removePath(path);
    auto listener = murlin_test::StartListenerAsAnotherUser(path);
    ASSERT_EQ(chown(path.c_str(), geteuid(), getegid()), 0);  // only the listener tells
    ExpectScenarioPasses({"murlintest.SocketChecks", "nobody-listens", name});
    EXPECT_EQ(listener.Wait(), 0);
    EXPECT_EQ(listener.Output(), "listening\nreceived 0\n");
}

TEST(JavaSocketTest, JavaClientTalksToAServerOfThisProcess)
{
    std::string name = UniqueName();
    RemoveAtEnd removePath("/tmp/" + name + "_" + std::to_string(kId) + "_commandPipe");
    ServerSocket server;
    ASSERT_TRUE(server.CreateNamePipe(name, kId, ServerSocket::OpenMode::READ_WRITE,
                                      ServerSocket::TransMode::TRANS_BYTE));
    auto serve = std::async(std::launch::async, [&server] {
        int connection = static_cast<int>(server.WaitForConnect());
        std::string request;
        char byte = 0;
        while (ServerSocket::ReadData(&byte, 1, connection) == 1 && byte != '\0') {
            request.push_back(byte);
        }
        std::string reply("hello from c++", 15);
        server.WriteData(reply.data(), reply.size());
        char rest[8];
        long end = ServerSocket::ReadData(rest, sizeof(rest), connection);
        ServerSocket::CloseHandleFromServer(connection);
        return request + " end=" + std::to_string(end);
    });

    auto java = StartJava({"murlintest.SocketChecks", "client", name + "_" + std::to_string(kId)});
    int status = java.Wait();
    if (serve.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        LocalSocket wake;  // the client never came: let the accept return
        wake.ConnectToServer(name + "_" + std::to_string(kId), LocalSocket::OpenMode::READ_WRITE,
                             LocalSocket::TransMode::TRANS_BYTE);
    }
    std::string output = java.Output();
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("reply=hello from c++\n"), std::string::npos) << output;
    EXPECT_EQ(serve.get(), "hello from java end=-2");
}

namespace {

// Starts the Java server scenario on name and id kId and talks to it as a client of
// this process: a request, the server's reply, and the end of the connection.
void ExpectJavaServerServesAClient(const std::string& name)
{
    std::string pipeName = name + "_" + std::to_string(kId);
    std::string socketPath = "/tmp/" + pipeName + "_commandPipe";
    auto java = StartJava({"murlintest.SocketChecks", "server", name, std::to_string(kId)});

    LocalSocket client;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool connected = false;
    while (!connected && std::chrono::steady_clock::now() < deadline) {
        // Until the server listens (a file left by an earlier one may be there) connects are refused.
        connected = std::filesystem::exists(socketPath) &&
                    client.ConnectToServer(pipeName, LocalSocket::OpenMode::READ_WRITE,
                                           LocalSocket::TransMode::TRANS_BYTE);
        if (!connected) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(connected) << java.Output();
    client << std::string("hello from c++", 15);
    std::string reply;
    while ((reply.empty() || reply.back() != '\0') && std::chrono::steady_clock::now() < deadline) {
        client >> reply;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(reply, std::string("hello from java server", 23));
    client.DisconnectFromServer();

    int status = java.Wait();
    std::string output = java.Output();
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("request=hello from c++\n"), std::string::npos) << output;
    EXPECT_NE(output.find("end=-2\n"), std::string::npos) << output;
    EXPECT_NE(output.find("[Previewer engine]client 发起连接...\n"), std::string::npos) << output;
}

}  // namespace

TEST(JavaSocketTest, ClientOfThisProcessTalksToAJavaServer)
{
    std::string name = UniqueName();
    RemoveAtEnd removePath("/tmp/" + name + "_" + std::to_string(kId) + "_commandPipe");
    ExpectJavaServerServesAClient(name);
}

// An IDE that crashed leaves its socket file behind; started again, it serves
// with the same name and id.
TEST(JavaSocketTest, ServerCreatedAgainAfterItsProcessWasKilledServes)
{
    std::string name = UniqueName();
    std::string socketPath = "/tmp/" + name + "_" + std::to_string(kId) + "_commandPipe";
    RemoveAtEnd removePath(socketPath);
    {
        auto crashed = StartJava({"murlintest.SocketChecks", "server", name, std::to_string(kId)});
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(socketPath) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }  // killed with SIGKILL
    ASSERT_TRUE(std::filesystem::exists(socketPath));
    ExpectJavaServerServesAClient(name);
}

namespace {

// Each frame scenario runs with its classes on the class path, and again with
// them in a plugin's own class loader, as the IDE loads its plugins.
enum class Loader { System, Plugin };

void PrintTo(Loader loader, std::ostream* out)
{
    *out << (loader == Loader::System ? "system class loader" : "plugin class loader");
}

class JavaFrameTest : public testing::TestWithParam<std::tuple<std::string, Loader>> {};

}  // namespace

// The frames of a scenario that were not handed over whole: the library logs
// each (the step that threw), and Java describes the exception.
struct FailedFrames {
    std::string line;
    int count = 0;
    std::string exception;
};

FailedFrames FailedFramesOf(const std::string& scenario)
{
    if (scenario == "throwing-receiver") {
        return {"[Previewer engine]onVYNBufferReady threw an exception; cleared\n", 4,
                "java.lang.IllegalStateException: frame 4 refused\n"};
    }
    if (scenario == "frame-too-large-for-the-heap") {
        return {"[Previewer engine]NewIntArray threw an exception; cleared\n", 1, "java.lang.OutOfMemoryError"};
    }
    return {};
}

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); !part.empty() && at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_P(JavaFrameTest, ScenarioHolds)
{
    auto [scenario, loader] = GetParam();
    std::string output;
    if (loader == Loader::System) {
        output = ExpectScenarioPasses({"murlintest.FrameChecks", scenario});
    } else {
        output = ExpectScenarioPasses(
            {"murlinloader.PluginLauncher", MURLIN_TEST_CLASSES, "murlintest.FrameChecks", scenario},
            MURLIN_LAUNCHER_CLASSES);
    }
    const FailedFrames failed = FailedFramesOf(scenario);
    EXPECT_EQ(Occurrences(output, " threw an exception; cleared"), failed.count) << output;
    EXPECT_EQ(Occurrences(output, failed.line), failed.count) << output;
    EXPECT_NE(output.find(failed.exception), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, JavaFrameTest,
    testing::Combine(testing::Values<std::string>("new-thread", "this-thread", "width-zero", "second-receiver", "no-method",
                                                  "negative-size", "throwing-receiver",
                                                  "frame-too-large-for-the-heap"),
                     testing::Values(Loader::System, Loader::Plugin)),
    [](const testing::TestParamInfo<JavaFrameTest::ParamType>& info) {
        std::string name = std::get<0>(info.param);  // a test name holds no '-'
        std::replace(name.begin(), name.end(), '-', '_');
        return name + (std::get<1>(info.param) == Loader::System ? "_SystemLoader" : "_PluginLoader");
    });

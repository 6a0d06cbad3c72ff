// The attach parameters: the process id, which fields a remote kind takes, and
// a log text that never holds the transport's secrets or the command lists.
#include <gtest/gtest.h>

#include "debugger/AttachHelper.h"

namespace {

using Dap::DebuggerSettings;

// fill sets the request fields. The other members give the expected pid, remote kind and log text.
struct AttachCase {
    const char* name;
    std::function<void(Dap::Protocol::AttachRequestArguments&)> fill;
    int32_t targetPid;
    int32_t remoteKind;
    std::string text;
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& out, const AttachCase& c)
{
    return out << c.name;
}

// A transport that includes a password and key file, neither of which may appear in the expected
// log text. The TELNET type prints as "telnet".
Dap::Protocol::PipeTransport Transport()
{
    Dap::Protocol::PipeTransport transport;
    transport.host = "device";
    transport.transportType = Dap::Protocol::TransportType::TELNET;
    transport.user = "dev";
    transport.password = "secret";
    transport.keyFile = "/k/id";
    transport.transportToolPath = "/usr/bin/telnet";
    return transport;
}

// The pid comes from text: "abc" and 2147483648, one past the int32 maximum, both give -1, while
// "-5" is kept. A pipe transport takes precedence over remote = true. Its host becomes
// remoteAddress and its user becomes remoteUser, and remotePlatform and isContainer are dropped.
const AttachCase CASES[] = {
    {"Pid", [](auto& a) { a.processId = "4242"; }, 4242, DebuggerSettings::NO_REMOTE,
        "Attach params:\n targetPid: 4242\n remote: NO_REMOTE"},
    {"NegativePid", [](auto& a) { a.processId = "-5"; }, -5, DebuggerSettings::NO_REMOTE,
        "Attach params:\n targetPid: -5\n remote: NO_REMOTE"},
    {"LettersAreNoPid", [](auto& a) { a.processId = "abc"; }, -1, DebuggerSettings::NO_REMOTE,
        "Attach params:\n targetPid: -1\n remote: NO_REMOTE"},
    {"BeyondInt32IsNoPid", [](auto& a) { a.processId = "2147483648"; }, -1, DebuggerSettings::NO_REMOTE,
        "Attach params:\n targetPid: -1\n remote: NO_REMOTE"},
    {"RemoteFalseTakesNoRemoteFields", [](auto& a) {
         // Since remote is false, the platform, the container flag and the startup commands are
         // dropped, and the text shows program only because it was set.
         a.program = "/bin/app";
         a.remote = false;
         a.remotePlatform = "remote-linux";
         a.isContainer = true;
         a.startupCommands = std::vector<std::string>{"platform list"};
     }, -1, DebuggerSettings::NO_REMOTE, "Attach params:\n targetPid: -1\n program: /bin/app\n remote: NO_REMOTE"},
    {"RemoteContainer", [](auto& a) {
         a.processId = "7";
         a.miDebuggerPath = "/bin/lldb";
         a.remote = true;
         a.remotePlatform = "remote-android";
         a.remoteAddress = "connect://h:1";
         a.isContainer = true;
     }, 7, DebuggerSettings::DEBUGGER_SERVER_REMOTE,
        "Attach params:\n targetPid: 7\n miDebuggerPath: /bin/lldb\n remote: DEBUGGER_SERVER_REMOTE"
        "\n remotePlatform: remote-android\n remoteAddress: connect://h:1\n isContainer: true"},
    {"PipeTransportWinsAndHidesItsSecrets", [](auto& a) {
         a.remote = true;
         a.remotePlatform = "remote-linux";
         a.isContainer = true;
         a.pipeTransport = Transport();
     }, -1, DebuggerSettings::PIPE_TRANSPORT_REMOTE,
        "Attach params:\n targetPid: -1\n remote: PIPE_TRANSPORT_REMOTE\n transportType: telnet"
        "\n remoteAddress: device\n remoteUser: dev\n transportToolPath: /usr/bin/telnet"},
};

class AttachHelperTest : public testing::TestWithParam<AttachCase> {};

TEST_P(AttachHelperTest, TakesThePidAndTheFieldsOfItsRemoteKind)
{
    Dap::Protocol::AttachRequest request;
    // The case fills the request's arguments before the parse.
    GetParam().fill(request.arguments);
    Dap::AttachHelper helper;
    helper.ParseParameters(request);
    EXPECT_EQ(helper.targetPid, GetParam().targetPid);
    EXPECT_EQ(helper.remoteKind, GetParam().remoteKind);
    EXPECT_EQ(helper.ParametersToString(), GetParam().text);
    // Every kind other than DEBUGGER_SERVER_REMOTE, the pipe transport included, must leave the
    // platform and startup commands empty.
    if (helper.remoteKind != DebuggerSettings::DEBUGGER_SERVER_REMOTE) {
        EXPECT_EQ(helper.remotePlatform, "");
        EXPECT_TRUE(helper.startupCommands.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AttachHelperTest, testing::ValuesIn(CASES));

// A second parse starts from the defaults: nothing of an earlier request is left.
TEST(AttachHelperListsTest, KeepsTheCommandListsOfARemoteAttachInOrder)
{
    Dap::Protocol::AttachRequest remote;
    remote.arguments.remote = true;
    remote.arguments.processId = "12";
    // In each setup command the first field is the ignore-failures flag and the third is the
    // command text.
    remote.arguments.setupCommands = std::vector<Dap::Protocol::SetupCommand>{{true, "d", "first"},
        {false, "", "second"}};
    remote.arguments.startupCommands = std::vector<std::string>{"s1", "s2"};
    remote.arguments.afterConnectCommands = std::vector<std::string>{"a1"};
    remote.arguments.postAttachCommands = std::vector<std::string>{"p1"};
    remote.arguments.attachStep = Dap::Protocol::AttachStep::CONNECT_DBG_SERVER;
    Dap::AttachHelper helper;
    helper.ParseParameters(remote);
    ASSERT_EQ(helper.setupCommands.size(), 2u);
    EXPECT_EQ(helper.setupCommands[0].text, "first");
    EXPECT_TRUE(helper.setupCommands[0].ignoreFailures);
    EXPECT_EQ(helper.setupCommands[1].text, "second");
    EXPECT_FALSE(helper.setupCommands[1].ignoreFailures);
    EXPECT_EQ(helper.startupCommands, (std::vector<std::string>{"s1", "s2"}));
    EXPECT_EQ(helper.afterConnectCommands, std::vector<std::string>{"a1"});
    EXPECT_EQ(helper.postAttachCommands, std::vector<std::string>{"p1"});
    EXPECT_EQ(helper.attachStep, static_cast<int32_t>(Dap::Protocol::AttachStep::CONNECT_DBG_SERVER));
    // The command lists stay out of the log text.
    EXPECT_EQ(helper.ParametersToString().find("s1"), std::string::npos);

    // Parsing an empty request resets every field to its default: pid -1, empty lists and
    // ALL_STEPS.
    helper.ParseParameters(Dap::Protocol::AttachRequest{});
    EXPECT_EQ(helper.targetPid, -1);
    EXPECT_TRUE(helper.setupCommands.empty());
    EXPECT_TRUE(helper.startupCommands.empty());
    EXPECT_EQ(helper.attachStep, static_cast<int32_t>(Dap::Protocol::AttachStep::ALL_STEPS));
}

}  // namespace

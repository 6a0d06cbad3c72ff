// The launch parameters and their log text.
#include <gtest/gtest.h>

#include "debugger/LaunchHelper.h"

namespace {

using Dap::DebuggerSettings;

// Each case has a name for the test label, a function that fills the launch arguments, the remote
// kind expected, and the expected log text.
struct LaunchCase {
    const char* name;
    std::function<void(Dap::Protocol::LaunchRequestArguments&)> fill;
    int32_t remoteKind;
    std::string text;
};

// gtest prints a parameter through this operator, so a failing case is shown by its name.
std::ostream& operator<<(std::ostream& out, const LaunchCase& c)
{
    return out << c.name;
}

// The transport carries a password and a key file, which the log text must leave out.
Dap::Protocol::PipeTransport LaunchTransport()
{
    Dap::Protocol::PipeTransport transport;
    transport.host = "device";
    transport.transportType = Dap::Protocol::TransportType::SSH;
    transport.user = "dev";
    transport.password = "secret";
    transport.keyFile = "/k/id";
    transport.transportToolPath = "/usr/bin/ssh";
    return transport;
}

// When remote is false, remotePlatform is ignored. When remote is true with a platform,
// DEBUGGER_SERVER_REMOTE logs miDebuggerPath, platform and address but not remoteFilePath. A pipe
// transport wins over remote and logs its host as remoteAddress and its user as remoteUser.
const LaunchCase LAUNCH_CASES[] = {
    {"ProgramOnly", [](auto& a) { a.program = "/bin/app"; }, DebuggerSettings::NO_REMOTE,
        "Launch params:\n program: /bin/app\n remote: NO_REMOTE"},
    {"RemoteFalseKeepsNoPlatform", [](auto& a) {
         a.remote = false;
         a.remotePlatform = "remote-linux";
     }, DebuggerSettings::NO_REMOTE, "Launch params:\n remote: NO_REMOTE"},
    {"Remote", [](auto& a) {
         a.miDebuggerPath = "/bin/lldb";
         a.remote = true;
         a.remotePlatform = "remote-linux";
         a.remoteAddress = "connect://h:1";
         a.remoteFilePath = "/data/app";
     }, DebuggerSettings::DEBUGGER_SERVER_REMOTE,
        "Launch params:\n miDebuggerPath: /bin/lldb\n remote: DEBUGGER_SERVER_REMOTE\n remotePlatform: remote-linux"
        "\n remoteAddress: connect://h:1"},
    {"PipeTransportWinsOverRemote", [](auto& a) {
         a.remote = true;
         a.remotePlatform = "remote-linux";
         a.pipeTransport = LaunchTransport();
     }, DebuggerSettings::PIPE_TRANSPORT_REMOTE,
        "Launch params:\n remote: PIPE_TRANSPORT_REMOTE\n transportType: ssh\n remoteAddress: device"
        "\n remoteUser: dev\n transportToolPath: /usr/bin/ssh"},
};

class LaunchHelperTest : public testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchHelperTest, ChoosesTheRemoteKindAndLogsWithoutSecrets)
{
    Dap::Protocol::LaunchRequest request;
    GetParam().fill(request.arguments);
    Dap::LaunchHelper helper;
    // A stale platform is set first, so the check below proves that ParseParameters clears it for
    // every kind but DEBUGGER_SERVER_REMOTE.
    helper.remotePlatform = "left over";
    helper.ParseParameters(request);
    EXPECT_EQ(helper.remoteKind, GetParam().remoteKind);
    EXPECT_EQ(helper.ParametersToString(), GetParam().text);
    if (helper.remoteKind != DebuggerSettings::DEBUGGER_SERVER_REMOTE) {
        EXPECT_EQ(helper.remotePlatform, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchHelperTest, testing::ValuesIn(LAUNCH_CASES));

// Parsing stores the password and key file on the helper, yet neither text appears in
// ParametersToString.
TEST(LaunchHelperSecretsTest, KeepsThePasswordAndKeyFileOutOfTheText)
{
    Dap::Protocol::LaunchRequest request;
    request.arguments.pipeTransport = LaunchTransport();
    Dap::LaunchHelper helper;
    helper.ParseParameters(request);
    EXPECT_EQ(helper.password, "secret");
    EXPECT_EQ(helper.keyFile, "/k/id");
    EXPECT_EQ(helper.ParametersToString().find("secret"), std::string::npos);
    EXPECT_EQ(helper.ParametersToString().find("/k/id"), std::string::npos);
}

}  // namespace

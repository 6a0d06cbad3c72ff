// An adapter that ends early leaves how it ended, its standard error and its log
// directory (log and crash report) to the test that drove it; a test that writes to it
// afterwards gets a failed write, not SIGPIPE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DapClient.h"
#include "support/ProcessWatch.h"
#include "support/TempDir.h"

namespace Dap::Test {
namespace {

struct EndCase {
    const char* name;
    const char* script;  // run by sh, with the log directory as $1
    std::vector<std::string> reported;
};

std::ostream& operator<<(std::ostream& out, const EndCase& c)
{
    return out << c.name;
}

const EndCase LEFTOVER_CASES[] = {
    {"Exits", "echo 'ERROR: AddressSanitizer: heap-use-after-free' >&2; exit 1",
        {"ended with exit status 1", "heap-use-after-free"}},
    {"Killed", "printf '[Error] handshake timed out\\nlog line\\n' > \"$1/ferrand_1.log\"; kill -9 $$",
        {"ended with signal 9 (Killed)", "ferrand_1.log", "its errors:\n  [Error] handshake timed out\n",
            "log line", "killed for memory meanwhile: "}},
    {"Crashed", "printf 'ferrand crash report\\nsignal: 11\\n' > \"$1/ferrand_1.dmp\"; kill -11 $$",
        {"ended with signal 11 (Segmentation fault)", "ferrand_1.dmp", "ferrand crash report"}},
};

class DapClientLeftoversTest : public testing::TestWithParam<EndCase> {};

TEST_P(DapClientLeftoversTest, AnAdapterThatEndsEarlyLeavesWhyToTheTest)
{
    const EndCase& c = GetParam();
    TempDir logs;
    DapClient client;
    ASSERT_TRUE(client.Start("/bin/sh", {"-c", c.script, "sh", logs.Path(), "--logpath=" + logs.Path()}));
    ASSERT_TRUE(WaitProcessEnd(client.Pid()));
    EXPECT_FALSE(client.Call("initialize")) << "an answer from a program that has ended";
    client.WaitExit();
    const std::string report = client.Leftovers();
    std::vector<std::string> parts = c.reported;
    parts.insert(parts.end(), {"its input refused a write (Broken pipe)", "its output ended while its input was open"});
    for (const std::string& part : parts) {
        EXPECT_NE(report.find(part), std::string::npos) << part << " is not in:\n" << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, DapClientLeftoversTest, testing::ValuesIn(LEFTOVER_CASES),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dap::Test

// What a launched program writes reaches the client as "output" events while it runs,
// and the adapter does not keep it: its memory does not grow with the amount written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "e2e/SessionFixture.h"
#include "support/MarkerLine.h"

namespace Dap::Test {
namespace {

bool IsProgramOutput(const nlohmann::json& message)
{
    if (message.value("event", "") != "output") {
        return false;
    }
    const std::string category = message["body"].value("category", "");
    return category == "stdout" || category == "stderr";
}

// The peak resident memory of the process in KiB, as the kernel counts it; -1 when unknown.
long PeakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// The program's terminal ends lines with "\r\n"; the tests compare the text without "\r".
std::string WithoutCarriageReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

class OutputTest : public SessionFixture {};

TEST_F(OutputTest, TheProgramsOutputArrivesAsOutputEventsBeforeItExits)
{
    StartAdapter();
    LaunchAndStart({{"program", DEBUGGEE_WRITER}});
    ASSERT_TRUE(client.WaitEvent("exited"));
    const int exited = client.IndexInHistory([](const Json& m) { return m.value("event", "") == "exited"; });
    std::string text;
    for (int i = 0; i < exited; ++i) {
        if (IsProgramOutput(client.History()[i])) {
            text += client.History()[i]["body"]["output"].get<std::string>();
        }
    }
    // Standard error shares the program's terminal with standard output, so it arrives in
    // order with it; multi-byte characters arrive whole.
    EXPECT_EQ(WithoutCarriageReturns(text), "to stdout: gr\u00fc\u00df dich\nto stderr: \u20ac 5\nlast line\n");
}

// The program waits after each MiB until the test has received it, so that LLDB never
// holds more than one MiB: what the adapter itself keeps of the output is what shows.
// AddressSanitizer holds up to 256 MiB of freed memory in its quarantine by default, which
// would show as growth in a sanitizer build; the adapter runs with a small one here.
TEST_F(OutputTest, TheAdaptersMemoryStaysFlatWhileTheProgramWritesMuchMore)
{
    constexpr size_t MIB = 1 << 20;
    constexpr long WRITTEN_MIB = 32;
    constexpr long GROWTH_LIMIT_KIB = 16 * 1024;
    const std::string paceFile = dir.File("pace");
    ASSERT_EQ(mkfifo(paceFile.c_str(), 0600), 0);
    // Opened for reading too, so that the open does not wait for the program's.
    const int pace = open(paceFile.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(pace, 0);
    client.SetSanitizerOptions("quarantine_size_mb=1");
    StartAdapter();
    ASSERT_TRUE(Initialize().value("success", false));
    auto launch = client.Call("launch", {{"program", DEBUGGEE_WRITER}, {"args", {std::to_string(WRITTEN_MIB), paceFile}}});
    ASSERT_TRUE(launch && launch->value("success", false));
    const Json breakpoint = {{"line", FindMarkerLine(DEBUGGEE_WRITER_SOURCE, "BREAK before writing")}};
    ASSERT_TRUE(client.Call("setBreakpoints", {{"source", {{"path", DEBUGGEE_WRITER_SOURCE}}},
        {"breakpoints", {breakpoint}}})->value("success", false));
    ASSERT_TRUE(client.Call("configurationDone")->value("success", false));
    // Stopped in main, the program and its libraries are loaded: what LLDB holds of them
    // is in the peak already.
    ASSERT_TRUE(NextStop());
    const long before = PeakResidentKiB(client.Pid());
    ASSERT_GT(before, 0);
    ASSERT_TRUE(client.Call("continue", {{"threadId", 1}})->value("success", false));
    size_t received = 0;
    size_t acknowledged = 0;
    auto exited = client.SkipUntil([](const Json& m) { return m.value("event", "") == "exited"; },
        [&](const Json& m) {
            if (IsProgramOutput(m)) {
                received += WithoutCarriageReturns(m["body"]["output"].get<std::string>()).size();
            }
            for (; received >= acknowledged + MIB; acknowledged += MIB) {
                EXPECT_EQ(write(pace, "+", 1), 1);
            }
        },
        std::chrono::minutes(5));
    close(pace);
    ASSERT_TRUE(exited);
    EXPECT_EQ(received, WRITTEN_MIB * MIB);
    const long after = PeakResidentKiB(client.Pid());
    EXPECT_LT(after - before, GROWTH_LIMIT_KIB) << "peak before " << before << " KiB, after " << after << " KiB";
}

}  // namespace
}  // namespace Dap::Test

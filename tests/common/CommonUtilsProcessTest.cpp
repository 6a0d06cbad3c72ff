/*
 * Tests the process helpers in CommonUtils: the current process id, running a shell command and
 * collecting its output as lines, and random strings of letters and digits. The shell tests check
 * that output is appended after what the vector already holds and that the command is written to
 * the process-wide log, read back through LogLinesWith. Counting log lines before and after a call
 * isolates the one line that call wrote.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

#include "common/CommonUtils.h"
#include "CommonUtilsLogLines.h"

namespace {

using namespace Dap::CommonUtils;
using Dap::Test::LogLinesWith;

TEST(CommonUtilsProcessTest, CurrentPid)
{
    EXPECT_EQ(GetCurrentPid(), static_cast<int>(getpid()));
}

TEST(CommonUtilsProcessTest, ShellOutputIsAppendedLineByLine)
{
    // The vector already holds one line, which must stay in front of the command's output.
    std::vector<std::string> lines = {"kept"};
    // Output with an empty line in the middle and a last line without a newline: both are kept as
    // lines.
    const std::string command = "printf 'one\\n\\ntwo\\nlast'";
    ASSERT_TRUE(ExecShellCmdWithResult(command, lines));
    EXPECT_EQ(lines, (std::vector<std::string> {"kept", "one", "", "two", "last"}));
    EXPECT_EQ(LogLinesWith("execute shell command:" + command).size(), 1U);
}

TEST(CommonUtilsProcessTest, LongShellLinesArriveInPieces)
{
    std::vector<std::string> lines;
    // Prints 2000 "a" bytes and then a newline. Lines are handed back in pieces of at most 1023
    // characters, so 2000 bytes arrive as 1023 and 977 (1023 + 977 = 2000). The final newline ends
    // the second piece without adding an empty line.
    ASSERT_TRUE(ExecShellCmdWithResult("head -c 2000 /dev/zero | tr '\\0' a; echo", lines));
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], std::string(1023, 'a'));
    EXPECT_EQ(lines[1], std::string(977, 'a'));
}

TEST(CommonUtilsProcessTest, RandomStringUsesLettersAndDigits)
{
    const std::string text = GenRandomString(16);
    ASSERT_EQ(text.size(), 16U);
    for (char c : text) {
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << c;
    }
    // Over a long text all three kinds of character turn up.
    const std::string many = GenRandomString(3000);
    std::set<int> kinds;
    for (char c : many) {
        // Sorts each character into 0 for upper case, 1 for lower case and 2 for anything else,
        // which the check above has limited to digits.
        kinds.insert(c >= 'A' && c <= 'Z' ? 0 : c >= 'a' && c <= 'z' ? 1 : 2);
    }
    EXPECT_EQ(kinds.size(), 3U);
    // Two draws of 32 characters are expected to differ; equal draws are possible but very
    // unlikely.
    EXPECT_NE(GenRandomString(32), GenRandomString(32));
}

TEST(CommonUtilsProcessTest, RandomStringOfNoLengthWarns)
{
    // The warning text exactly as logged, with no space between its two parts.
    const std::string logged = "strLen = 0return empty string !";
    const std::size_t before = LogLinesWith(logged).size();
    EXPECT_EQ(GenRandomString(0), "");
    const auto lines = LogLinesWith(logged);
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_NE(lines.back().find("[Warn]"), std::string::npos) << lines.back();
    // A negative length also gives an empty string.
    EXPECT_EQ(GenRandomString(-3), "");
}

}  // namespace

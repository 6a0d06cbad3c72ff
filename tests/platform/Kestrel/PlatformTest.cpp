/*
 * Unit tests of the platform layer: Windows-style command-line splitting and quoting, %NAME%
 * expansion, environment lookup, XDG-based known folders, UTF-8/UTF-16 conversion, a message box
 * that writes to standard error, the launcher's string table and its IDE-home rule. Each table
 * runs through one parameterized body, and each row's name field names its test.
 */
#include <gtest/gtest.h>

#include "Launcher.h"
#include "Platform.h"
#include "TestSupport.h"

namespace {

using namespace Kestrel;
using Strings = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string commandLine;
    Strings args;
};

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, FollowsTheWindowsRule)
{
    EXPECT_EQ(Platform::SplitCommandLine(GetParam().commandLine), GetParam().args);
}

// In quotes_inside_an_argument the quotes only switch quoting, so d"e f"g joins into one argument.
// In even_backslashes_before_a_quote, four backslashes before a quote give two and the quote
// closes quoting, so the argument is a\\b; the following c" d, left open at the end, gives "c d".
// In odd_backslashes_escape_a_quote, three backslashes before a quote give one backslash plus a
// literal quote.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLineTest,
    testing::Values(
        SplitCase{"unquoted_program", R"(prog a b)", {"prog", "a", "b"}},
        SplitCase{"quoted_program_with_blanks", R"("C:\Program Files\x.exe" a)", {R"(C:\Program Files\x.exe)", "a"}},
        // The program path ends at its closing quote; a backslash does not escape it.
        SplitCase{"program_backslash_before_quote", R"("C:\dir\"x)", {R"(C:\dir\)", "x"}},
        SplitCase{"program_only", R"("prog")", {"prog"}},
        SplitCase{"empty_line", "", {}},
        SplitCase{"blanks_and_tabs_separate", "p a \t b\t\tc", {"p", "a", "b", "c"}},
        SplitCase{"trailing_blanks", "p a  ", {"p", "a"}},
        SplitCase{"quoted_argument", R"(p "a b" c)", {"p", "a b", "c"}},
        SplitCase{"quotes_inside_an_argument", R"(p d"e f"g h)", {"p", "de fg", "h"}},
        SplitCase{"backslashes_alone_stay", R"(p a\\\b)", {"p", R"(a\\\b)"}},
        SplitCase{"odd_backslashes_escape_a_quote", R"(p a\\\"b c)", {"p", R"(a\"b)", "c"}},
        SplitCase{"even_backslashes_before_a_quote", R"(p "a\\\\"b c" d)", {"p", R"(a\\b)", "c d"}},
        SplitCase{"empty_quoted_argument", R"(p "" x)", {"p", "", "x"}},
        SplitCase{"escaped_quote_in_quotes", R"(p "say \"hi\"")", {"p", R"(say "hi")"}},
        SplitCase{"line_break_is_not_a_separator", "p a\nb", {"p", "a\nb"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(QuoteCommandLineTest, GivesEveryArgumentBackUnchanged)
{
    // Arguments with blanks, quotes, trailing and doubled backslashes, line breaks, percent signs
    // and non-ASCII text must all survive quoting followed by splitting.
    const Strings args{"/opt/ide/bin/brindlestudio64",
                       "plain",
                       "",
                       "two words",
                       "tab\there",
                       R"(quote"inside)",
                       R"(trailing\)",
                       R"(trailing space\ )",
                       R"(\\server\share\)",
                       R"(")",
                       R"(\")",
                       R"(a\\"b)",
                       R"("""")",
                       "line\nbreak",
                       "%PATH%",
                       "file:12",
                       "\xC3\xBCn\xC3\xAF"};
    EXPECT_EQ(Platform::SplitCommandLine(Platform::QuoteCommandLine(args)), args);
}

TEST(QuoteCommandLineTest, QuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(Platform::QuoteCommandLine({"/bin/p", "a", "b c", "", R"(x"y)", R"(d\ e\)"}),
              R"("/bin/p" a "b c" "" "x\"y" "d\ e\\")");
}

TEST(QuoteCommandLineTest, ProgramPathLosesItsQuotes)
{
    // A program path cannot hold a quote under this rule, so the quote comes back as an
    // underscore.
    EXPECT_EQ(Platform::SplitCommandLine(Platform::QuoteCommandLine({R"(/odd"dir/p)", "a"})),
              (Strings{"/odd_dir/p", "a"}));
}

TEST(CommandLineTest, IsTheProcessArguments)
{
    const Strings args = Platform::SplitCommandLine(Platform::CommandLine());
    ASSERT_FALSE(args.empty());
    // The first argument is this test binary's path.
    EXPECT_NE(args[0].find("kestrel_tests"), std::string::npos);
}

struct ExpandCase {
    const char* name;
    std::string text;
    std::string expanded;
};

class ExpandEnvironmentStringsTest : public testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandEnvironmentStringsTest, KeepsUnsetVariablesAsWritten)
{
    KestrelTest::ScopedEnvironment env;
    env.Set("KESTREL_A", "1");
    env.Set("KESTREL_B", "two");
    env.Set("KESTREL_EMPTY", "");
    env.Set("KESTREL_UNSET", std::nullopt);
    EXPECT_EQ(Platform::ExpandEnvironmentStrings(GetParam().text), GetParam().expanded);
}

// unset_then_percent shows that the percent closing an unset name is not reused to open the next
// name, so %KESTREL_A% stays unexpanded. %p, which has no closing percent, stays for the JVM.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpandEnvironmentStringsTest,
    testing::Values(ExpandCase{"set", "%KESTREL_B%/x", "two/x"},
                    ExpandCase{"two_in_a_row", "%KESTREL_A%%KESTREL_B%", "1two"},
                    ExpandCase{"empty_value", "<%KESTREL_EMPTY%>", "<>"},
                    ExpandCase{"unset_stays", "%KESTREL_UNSET%/x", "%KESTREL_UNSET%/x"},
                    ExpandCase{"unset_then_percent", "%KESTREL_UNSET%KESTREL_A%", "%KESTREL_UNSET%KESTREL_A%"},
                    ExpandCase{"lone_percent", "100%", "100%"},
                    ExpandCase{"double_percent", "a%%b", "a%%b"},
                    ExpandCase{"jvm_pid_pattern", "-XX:ErrorFile=%KESTREL_B%/err_%p.log", "-XX:ErrorFile=two/err_%p.log"},
                    ExpandCase{"no_variables", "plain", "plain"}),
    [](const testing::TestParamInfo<ExpandCase>& info) { return std::string(info.param.name); });

TEST(EnvironmentTest, AnEmptyValueExistsButCountsAsUnsetForValues)
{
    KestrelTest::ScopedEnvironment env;
    env.Set("KESTREL_EMPTY", "");
    env.Set("KESTREL_UNSET", std::nullopt);
    EXPECT_EQ(Platform::GetEnvironmentVariable("KESTREL_EMPTY"), std::optional<std::string>(""));
    EXPECT_EQ(Platform::GetEnvironmentVariable("KESTREL_UNSET"), std::nullopt);
    // An unset variable reads as an empty value.
    EXPECT_EQ(Platform::GetEnvironmentValue("KESTREL_UNSET"), "");
}

TEST(KnownFolderTest, UsesXdgDirectoriesElseHome)
{
    KestrelTest::ScopedEnvironment env;
    env.Set("HOME", "/home/tester");
    env.Set("XDG_CONFIG_HOME", std::nullopt);
    // A relative XDG value is ignored, and the home fallback is used instead.
    env.Set("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(Platform::KnownFolderPath(Platform::KnownFolder::RoamingAppData), "/home/tester/.config");
    EXPECT_EQ(Platform::KnownFolderPath(Platform::KnownFolder::LocalAppData), "/home/tester/.local/share");
    env.Set("XDG_CONFIG_HOME", "/xdg/config");
    env.Set("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ(Platform::KnownFolderPath(Platform::KnownFolder::RoamingAppData), "/xdg/config");
    EXPECT_EQ(Platform::KnownFolderPath(Platform::KnownFolder::LocalAppData), "/xdg/data");
}

TEST(TextTest, Utf8AndUtf16RoundTrip)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e acute, euro, emoji
    // The emoji becomes a surrogate pair.
    EXPECT_EQ(Platform::Utf8ToUtf16(text), (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(Platform::Utf16ToUtf8(Platform::Utf8ToUtf16(text)), text);
}

TEST(TextTest, InvalidInputBecomesReplacementCharacters)
{
    // Each invalid byte or sequence becomes one U+FFFD.
    EXPECT_EQ(Platform::Utf8ToUtf16("a\xFF" "b"), (std::u16string{u'a', 0xFFFD, u'b'}));
    EXPECT_EQ(Platform::Utf8ToUtf16("\xC0\xAF"), std::u16string(1, 0xFFFD));  // overlong "/"
    EXPECT_EQ(Platform::Utf8ToUtf16("\xE2\x82"), std::u16string(1, 0xFFFD));  // cut short
    EXPECT_EQ(Platform::Utf16ToUtf8(std::u16string(1, 0xD800)), "\xEF\xBF\xBD");
}

TEST(MessageBoxTest, WritesCaptionAndTextOnStandardError)
{
    KestrelTest::StderrCapture capture;
    Platform::MessageBox("Caption", "two\nlines");
    // The caption, a colon and the text are written, followed by a newline.
    EXPECT_EQ(capture.Take(), "Caption: two\nlines\n");
}

TEST(ResourcesTest, TableHasTheLauncherTexts)
{
    EXPECT_EQ(LoadStringResource(IDS_JDK_VARIABLE), "BRINDLESTUDIO_JDK");
    EXPECT_EQ(LoadStringResource(IDS_MAIN_CLASS), "com/lumivale/vetch/Main");
    EXPECT_EQ(LoadStringResource(IDS_COMMAND_LINE_PROCESSOR), "com/lumivale/ide/WindowsCommandLineProcessor");
    EXPECT_EQ(LoadStringResource(IDS_ERROR_CAPTION), "Error launching BrindleStudio");
    EXPECT_EQ(LoadStringResource(IDS_SINGLE_INSTANCE), "true");
    EXPECT_EQ(LoadStringResource(IDS_BOOT_CLASS_PATH), "");  // absent
    // An unknown ID also gives an empty string.
    EXPECT_EQ(LoadStringResource(999), "");
}

TEST(ResourcesTest, IdeHomeIsTheExecutablePathLessTwoComponents)
{
    EXPECT_EQ(IdeHomeOf("/opt/Tools/IDE/bin/brindlestudio64"), "/opt/Tools/IDE");
    // With fewer than two components above the file, the home is empty.
    EXPECT_EQ(IdeHomeOf("/bin/brindlestudio64"), "");
    EXPECT_EQ(IdeHomeOf("/brindlestudio64"), "");
    EXPECT_EQ(IdeHomeOf("brindlestudio64"), "");
}

}  // namespace

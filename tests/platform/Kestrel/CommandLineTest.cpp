/*
 * Checks the launcher's command-line helpers. ParseCommandLine turns a trailing "file:line"
 * argument into "-l line file" unless an entry with the whole name exists below the directory it
 * is given. RemoveNativeSplashArgs drops a splash switch, and InstanceKey turns an installation
 * path into a name. The hand-over tests build, parse, bound and read requests made of the working
 * directory, the command line and a decimal id separated by line breaks. These are stored as
 * UTF-16 units at kRequestOffset in a mapping of kMappingSize bytes, along with a decimal result
 * that is written and read back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>

#include "Launcher.h"
#include "Platform.h"
#include "TestSupport.h"

namespace {

using namespace Kestrel;
using Strings = std::vector<std::string>;

// One row of the table: name becomes the test's name, and args is the expected result with "$dir"
// filled in the same way as the input.
struct RewriteCase {
    const char* name;
    std::string arguments;  // the command line after the program path, "$dir" standing for the directory
    Strings args;
    Strings files = {};  // made in the working directory first
};

class ParseCommandLineTest : public testing::TestWithParam<RewriteCase> {};

TEST_P(ParseCommandLineTest, RewritesFileLineArguments)
{
    // The listed files are made below a fresh directory.
    const KestrelTest::TempDir dir;
    for (const std::string& file : GetParam().files) {
        KestrelTest::Touch(dir / file);
    }
    // The files are looked for in the directory given, not in the working directory.
    KestrelTest::MakeDirectories(dir / "elsewhere");
    const KestrelTest::ScopedWorkingDirectory elsewhere(dir / "elsewhere");
    // fill replaces every $dir with the directory's path, both in the input and in each expected
    // argument.
    const auto fill = [&dir](std::string text) {
        ReplaceAllInPlace(text, "$dir", dir.Path());
        return text;
    };
    Strings expected;
    std::transform(GetParam().args.begin(), GetParam().args.end(), std::back_inserter(expected), fill);
    // The program path is quoted and ParseCommandLine leaves it out of its result, so program_only
    // expects an empty list.
    EXPECT_EQ(ParseCommandLine("\"/opt/ide/bin/brindlestudio64\" " + fill(GetParam().arguments), dir.Path()),
              expected);
}

// Only the text after the last colon decides: digits with an optional sign and optional spaces
// before them, nothing after them. So 7x, "7 " and an empty number stay unchanged, links keep
// their colons, and in existing_and_not a:1 exists and stays while b:2 is rewritten.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCommandLineTest,
    testing::Values(
        RewriteCase{"file_line", R"(src\notes.txt:42)", {"-l", "42", R"(src\notes.txt)"}},
        RewriteCase{"posix_path", "/work/a.txt:12", {"-l", "12", "/work/a.txt"}},
        RewriteCase{"last_colon_counts", R"(C:\work\a.txt:7)", {"-l", "7", R"(C:\work\a.txt)"}},
        RewriteCase{"no_number_after_the_colon", R"(C:\work\a.txt)", {R"(C:\work\a.txt)"}},
        RewriteCase{"number_with_letters", "a.txt:7x", {"a.txt:7x"}},
        RewriteCase{"nothing_after_the_colon", "a.txt:", {"a.txt:"}},
        RewriteCase{"negative_line", "a.txt:-3", {"-l", "-3", "a.txt"}},
        RewriteCase{"plus_sign", "a.txt:+5", {"-l", "+5", "a.txt"}},
        RewriteCase{"leading_white_space_before_the_number", "\"a.txt: 7\"", {"-l", " 7", "a.txt"}},
        RewriteCase{"trailing_blank_after_the_number", "\"a.txt:7 \"", {"a.txt:7 "}},
        RewriteCase{"file_with_blanks", "\"my notes.txt:3\"", {"-l", "3", "my notes.txt"}},
        RewriteCase{"link_with_a_port", "quorvex://host:8080", {"quorvex://host:8080"}},
        RewriteCase{"link_with_a_line", "quorvex://open?file=x:12", {"quorvex://open?file=x:12"}},
        RewriteCase{"line_switch_passes", "-l 12 a.txt", {"-l", "12", "a.txt"}},
        RewriteCase{"empty_argument", "\"\" x", {"", "x"}},
        RewriteCase{"several", "a:1 b c:2", {"-l", "1", "a", "b", "-l", "2", "c"}},
        RewriteCase{"program_only", "", {}},
        RewriteCase{"existing_file_named_like_file_line", "meeting-12:30", {"meeting-12:30"}, {"meeting-12:30"}},
        RewriteCase{"existing_file_by_absolute_path", "$dir/q3:4", {"$dir/q3:4"}, {"q3:4"}},
        RewriteCase{"existing_directory", "sub:2", {"sub:2"}, {"sub:2/file"}},
        RewriteCase{"existing_file_part_only", "a.txt:7", {"-l", "7", "a.txt"}, {"a.txt"}},
        RewriteCase{"file_elsewhere_only", "b.txt:3", {"-l", "3", "b.txt"}, {"elsewhere/b.txt:3"}},
        RewriteCase{"existing_and_not", "a:1 b:2", {"a:1", "-l", "2", "b"}, {"a:1"}}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

// Only exact, case-insensitive matches of /nativesplash go; a longer word, a missing slash or a
// dash keeps the argument.
TEST(RemoveNativeSplashArgsTest, RemovesTheSwitchInAnyLetterCase)
{
    EXPECT_EQ(RemoveNativeSplashArgs({"/nativesplash", "a", "/NativeSplash", "b", "/NATIVESPLASH", "/nativesplashx",
                                      "nativesplash", "-nativesplash"}),
              (Strings{"a", "b", "/nativesplashx", "nativesplash", "-nativesplash"}));
}

TEST(RemoveNativeSplashArgsTest, ProgramPathNeverReachesJava)
{
    // The program path spelled /nativesplash is dropped by ParseCommandLine itself, so once the
    // switch goes only x is left.
    EXPECT_EQ(RemoveNativeSplashArgs(ParseCommandLine("\"/nativesplash\" /NativeSplash x", "/")), (Strings{"x"}));
}

TEST(InstanceKeyTest, IsThePathWithSeparatorsReplaced)
{
    EXPECT_EQ(InstanceKey("/opt/ide/bin/brindlestudio64"), "_opt_ide_bin_brindlestudio64");
    EXPECT_EQ(InstanceKey(R"(C:\Tools\IDE\bin\brindlestudio64.exe)"), "C__Tools_IDE_bin_brindlestudio64.exe");
}

TEST(InstanceKeyTest, LongPathsStayDistinctAndFitAFileName)
{
    // A 300-letter directory makes the path too long to keep whole. The key must stay at most 200
    // characters, keep the end of the path, and still differ between paths that differ only near
    // the start.
    const std::string tail = "/" + std::string(300, 'd') + "/bin/brindlestudio64";
    const std::string first = InstanceKey("/one" + tail);
    const std::string second = InstanceKey("/two" + tail);
    EXPECT_LE(first.size(), 200u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.ends_with("_bin_brindlestudio64"));
}

// Wraps the vector's bytes without copying, so the view is valid only while the vector is neither
// destroyed nor resized.
Platform::MappedView ViewOf(std::vector<unsigned char>& bytes)
{
    return {bytes.data(), bytes.size()};
}

TEST(HandOverRequestTest, BuiltRequestParsesBack)
{
    // The three fields are joined with line breaks and converted from UTF-8 to UTF-16, with the id
    // in decimal.
    const std::u16string request = BuildRequest("/home/u/w\xC3\xA9rk", "\"/opt/b\" -l 12 \"a b.txt\"", 1804289383);
    EXPECT_EQ(request, Platform::Utf8ToUtf16("/home/u/w\xC3\xA9rk\n\"/opt/b\" -l 12 \"a b.txt\"\n1804289383"));
    const auto parsed = ParseRequest(request);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->workingDirectory, "/home/u/w\xC3\xA9rk");
    EXPECT_EQ(parsed->commandLine, "\"/opt/b\" -l 12 \"a b.txt\"");
    EXPECT_EQ(parsed->id, "1804289383");
}

TEST(HandOverRequestTest, LineBreaksInArgumentsStayInTheCommandLine)
{
    // The working directory ends at the first line break and the id begins after the last one, so
    // breaks inside the command line survive.
    const auto parsed = ParseRequest(u"/w\n\"/opt/b\" \"two\nlines\"\n7");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->commandLine, "\"/opt/b\" \"two\nlines\"");
    EXPECT_EQ(parsed->id, "7");
}

TEST(HandOverRequestTest, IdsAreDigitsOnly)
{
    // Refused: letters, an empty id, a sign or a leading space, and 12345678901, which is larger
    // than 2147483647, the largest id accepted below.
    for (const std::u16string id : {u"../../evil", u"12a", u"", u"-1", u"+1", u" 1", u"12345678901", u"\uFF11\uFF12"}) {
        EXPECT_FALSE(ParseRequest(u"/w\n\"/opt/b\"\n" + id)) << Platform::Utf16ToUtf8(id);
    }
    EXPECT_TRUE(ParseRequest(u"/w\n\"/opt/b\"\n0"));
    EXPECT_TRUE(ParseRequest(u"/w\n\"/opt/b\"\n2147483647"));
}

TEST(HandOverRequestTest, RequestWithoutTwoLineBreaksIsRefused)
{
    // Without two line breaks there is no command line and id to split off, even for the empty
    // request.
    EXPECT_FALSE(ParseRequest(u""));
    EXPECT_FALSE(ParseRequest(u"/w"));
    EXPECT_FALSE(ParseRequest(u"/w\n12"));
}

TEST(HandOverRequestTest, RequestsThatCannotBeSentAreRefused)
{
    // A line break inside the working directory would move where the command line starts, so such
    // a request is refused.
    EXPECT_FALSE(CheckedRequest("/odd\ndir", "\"/opt/b\"", 1));
    // After the 4 bytes of the process id, 15996 bytes: 7997 units and the terminator.
    const std::size_t longest = 7997 - std::string("/w\n\n1").size();
    EXPECT_TRUE(CheckedRequest("/w", std::string(longest, 'x'), 1));
    EXPECT_FALSE(CheckedRequest("/w", std::string(longest + 1, 'x'), 1));
}

TEST(HandOverRequestTest, ReadingStopsAtTheTerminatorOrTheMappingsEnd)
{
    // Each character's low byte goes at kRequestOffset + 2i with a zero high byte, and the zero
    // bytes after the text end it.
    std::vector<unsigned char> bytes(kMappingSize, 0);
    const std::u16string text = u"/w\n\"/opt/b\"\n5";
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[kRequestOffset + 2 * i] = static_cast<unsigned char>(text[i]);
    }
    EXPECT_EQ(ReadRequest(ViewOf(bytes)), text);

    std::vector<unsigned char> full(kMappingSize, 'a');
    // With no terminator, reading stops at the mapping's end, so every whole unit after the offset
    // counts.
    EXPECT_EQ(ReadRequest(ViewOf(full)).size(), (kMappingSize - kRequestOffset) / 2);
    std::vector<unsigned char> odd(kRequestOffset + 5, 'a');
    // Five bytes after the offset hold two whole units; the fifth byte is dropped.
    EXPECT_EQ(ReadRequest(ViewOf(odd)).size(), 2u);
}

TEST(HandOverResultTest, ResultsRoundTripAsDecimalText)
{
    for (const int result : {-5, 0, 42, -1, INT_MAX, INT_MIN}) {
        std::vector<unsigned char> bytes(kMappingSize, 0);
        Platform::MappedView view = ViewOf(bytes);
        WriteResult(view, result);
        EXPECT_EQ(ReadResult(view), result);
    }
    std::vector<unsigned char> bytes(kMappingSize, 0);
    Platform::MappedView view = ViewOf(bytes);
    WriteResult(view, -5);
    // -5 is stored as the UTF-16 units '-' and '5', low byte first, followed by a zero unit; those
    // six bytes are checked.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), std::string("-\0" "5\0\0\0", 6));
}

TEST(HandOverResultTest, NothingWrittenReadsAsZero)
{
    std::vector<unsigned char> bytes(kMappingSize, 0);
    EXPECT_EQ(ReadResult(ViewOf(bytes)), 0);
}

}  // namespace

/*
 * Tests the string helpers in CommonUtils through tables of inputs and expected outputs: prefix
 * and suffix checks, splitting, trimming whole tokens, replacing, testing for letters and digits,
 * upper-casing a drive letter and padding to a width. Each loop prints the inputs of a failing
 * case with the expectation. The edge cases pin down empty inputs, null pointers, modes and widths
 * out of range, and inputs where the token or delimiter repeats.
 */
#include <gtest/gtest.h>

#include "common/CommonUtils.h"

namespace {

using namespace Dap::CommonUtils;

// One case for both checks: the expected results of StartsWith and EndsWith on the same text and
// affix.
struct AffixCase {
    std::string text;
    std::string affix;
    bool startsWith;
    bool endsWith;
};

TEST(CommonUtilsStringTest, StartsWithAndEndsWith)
{
    // An empty affix never matches, even on empty text, and both checks are case-sensitive.
    const AffixCase cases[] = {
        {"ferrand_1.log", "ferrand", true, false},
        {"ferrand_1.log", "log", false, true},
        {"abc", "abc", true, true},
        {"ab", "abc", false, false},
        {"abc", "", false, false},
        {"", "", false, false},
        {"Ferrand.log", "ferrand", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartsWith(c.text, c.affix), c.startsWith) << c.text << " / " << c.affix;
        EXPECT_EQ(EndsWith(c.text, c.affix), c.endsWith) << c.text << " / " << c.affix;
    }
}

struct SplitCase {
    std::string text;
    std::string delimiter;
    bool keep;
    std::vector<std::string> pieces;
};

TEST(CommonUtilsStringTest, Split)
{
    // Empty pieces are dropped, including leading and trailing ones. With keep set, each remaining
    // piece ends with the delimiter, even the last one, which had none in the input. An empty
    // delimiter yields no pieces at all.
    const SplitCase cases[] = {
        {"a,,b", ",", false, {"a", "b"}},
        {"a,,b", ",", true, {"a,", "b,"}},
        {",a,", ",", false, {"a"}},
        {"", ",", false, {}},
        {"abc", "", false, {}},
        {"abc", ",", false, {"abc"}},
        {"x::y::::z", "::", false, {"x", "y", "z"}},
        {"x::y", "::", true, {"x::", "y::"}},
        {",,,", ",", false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.text, c.delimiter, c.keep), c.pieces) << c.text << " at " << c.delimiter;
    }
}

struct TrimCase {
    std::string text;
    std::string token;
    int mode;
    std::string expected;
};

TEST(CommonUtilsStringTest, TrimRemovesWholeTokens)
{
    // Tokens are removed only whole and repeatedly: "0x0x12" loses both "0x" prefixes. "aba" keeps
    // its end because it does not end in "ab". Modes other than the three constants, such as 3 or
    // -1, leave the text unchanged.
    const TrimCase cases[] = {
        {"  a b  ", " ", TRIM_BOTH, "a b"},
        {"  a b  ", " ", TRIM_FRONT, "a b  "},
        {"  a b  ", " ", TRIM_BACK, "  a b"},
        {"  a b  ", " ", 3, "  a b  "},
        {"  a b  ", " ", -1, "  a b  "},
        {"0x0x12", "0x", TRIM_FRONT, "12"},
        {"x0x", "0x", TRIM_BOTH, "x"},
        {"0000", "0", TRIM_FRONT, ""},
        {"    ", " ", TRIM_BOTH, ""},
        {"abab", "ab", TRIM_BOTH, ""},
        {"aba", "ab", TRIM_BACK, "aba"},
        {"text", "", TRIM_BOTH, "text"},
        {"", " ", TRIM_BOTH, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Trim(c.text, c.token, c.mode), c.expected)
            << "'" << c.text << "' token '" << c.token << "' mode " << c.mode;
    }
}

TEST(CommonUtilsStringTest, TrimOfAMillionTokensIsLinear)
{
    // Two million tokens around one character: erasing one token at a time from the front would
    // cost quadratic time, so this case guards how long the trim takes.
    const std::string zeros(1000000, '0');
    EXPECT_EQ(Trim(zeros + "1" + zeros, "0", TRIM_BOTH), "1");
}

struct ReplaceCase {
    std::string text;
    std::string from;
    std::string to;
    std::string expected;
};

TEST(CommonUtilsStringTest, ReplaceAll)
{
    // Replaced text is not scanned again, so "a" into "aa" turns three letters into six. Matches
    // are taken left to right without overlap: "aaaa" with "aa" gives "bb". An empty search text
    // leaves the input as it is.
    const ReplaceCase cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},
        {"C:/a/b", "/", "\\", "C:\\a\\b"},
        {"abcabc", "bc", "", "aa"},
        {"aaaa", "aa", "b", "bb"},
        {"none", "x", "y", "none"},
        {"text", "", "y", "text"},
        {"", "a", "b", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected) << c.text;
    }
}

TEST(CommonUtilsStringTest, IsAlnumString)
{
    // Takes a C string: a null pointer and an empty string both give false, as do space,
    // underscore and non-ASCII bytes.
    EXPECT_TRUE(IsAlnumString("Thread1"));
    EXPECT_TRUE(IsAlnumString("0"));
    EXPECT_FALSE(IsAlnumString(nullptr));
    EXPECT_FALSE(IsAlnumString(""));
    EXPECT_FALSE(IsAlnumString("a b"));
    EXPECT_FALSE(IsAlnumString("a_b"));
    EXPECT_FALSE(IsAlnumString("caf\xc3\xa9"));
}

TEST(CommonUtilsStringTest, NormalizeDriveLetter)
{
    // Only a lower-case letter followed by a colon and then a separator is upper-cased. A bare
    // "c:", a digit before the colon, a UNC path and a POSIX path are returned unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"c:\\src", "C:\\src"},
        {"c:/src", "C:/src"},
        {"C:\\src", "C:\\src"},
        {"c:", "c:"},
        {"1:\\x", "1:\\x"},
        {"\\\\host\\x", "\\\\host\\x"},
        {"/usr/src", "/usr/src"},
        {"", ""},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(NormalizeDriveLetter(path), expected) << path;
    }
}

TEST(CommonUtilsStringTest, FormatWidth)
{
    // With the fourth argument true the fill goes after the text, otherwise before it. A text
    // already as wide as the width, or a negative width, is returned uncut, and a null text gives
    // an empty string.
    EXPECT_EQ(FormatWidth("mov", 7, ' ', true), "mov    ");
    EXPECT_EQ(FormatWidth("mov", 7, ' ', false), "    mov");
    EXPECT_EQ(FormatWidth("1a", 4, '0', false), "001a");
    EXPECT_EQ(FormatWidth("longer text", 4, ' ', true), "longer text");
    EXPECT_EQ(FormatWidth("abc", -5, ' ', true), "abc");
    EXPECT_EQ(FormatWidth(nullptr, 7, ' ', true), "");
}

}  // namespace

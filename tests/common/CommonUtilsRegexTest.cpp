/*
 * Tests the regular-expression helpers in CommonUtils: searching anywhere in a text, with and
 * without case, and matching a whole text while returning its capture groups. The pair of tests on
 * a header line shows where the two differ. An invalid pattern is expected to throw
 * std::regex_error out of the helper.
 */
#include <gtest/gtest.h>

#include "common/CommonUtils.h"

namespace {

using namespace Dap::CommonUtils;

TEST(CommonUtilsRegexTest, SearchFindsAMatchAnywhere)
{
    EXPECT_TRUE(RegexSearch("main.cpp", "\\.cpp$"));
    EXPECT_TRUE(RegexSearch("int[4]", "\\[[0-9]+\\]"));
    // Plain search is case-sensitive, so upper-case text misses a lower-case pattern.
    EXPECT_FALSE(RegexSearch("MAIN.CPP", "\\.cpp$"));
    EXPECT_TRUE(RegexSearchIgnoreCase("MAIN.CPP", "\\.cpp$"));
    EXPECT_TRUE(RegexSearchIgnoreCase("language: C++", "c\\+\\+"));
    EXPECT_FALSE(RegexSearchIgnoreCase("rust", "c\\+\\+"));
}

TEST(CommonUtilsRegexTest, MatchGroupsNeedsTheWholeText)
{
    const std::string header = "Content-Length: 42";
    // Group 0 is the whole match and group 1 the digits, so a match yields two entries.
    const auto groups = RegexMatchGroups(header, "Content-Length:\\s*([0-9]+)");
    ASSERT_TRUE(groups.has_value());
    ASSERT_EQ(groups->size(), 2U);
    EXPECT_EQ((*groups)[0].str(), header);
    EXPECT_EQ((*groups)[1].str(), "42");

    const std::string longer = "Content-Length: 42\r\n";
    // The trailing "\r\n" prevents a whole-text match, yet search still finds the header inside
    // the text.
    EXPECT_FALSE(RegexMatchGroups(longer, "Content-Length:\\s*([0-9]+)").has_value());
    EXPECT_TRUE(RegexSearch(longer, "Content-Length:\\s*([0-9]+)"));
}

TEST(CommonUtilsRegexTest, InvalidPatternThrows)
{
    EXPECT_THROW(RegexSearch("text", "("), std::regex_error);
}

}  // namespace

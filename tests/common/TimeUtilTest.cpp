/*
 * Checks TimeUtil's text layouts: Format renders a Time in layouts 0 through 4 with each field
 * zero-padded to a fixed width, and GetTime renders the current time in those layouts and gives
 * empty text for any other number.
 */
#include <gtest/gtest.h>

#include <regex>

#include "common/TimeUtil.h"

namespace {

using Dap::Time;
using Dap::TimeUtil;

TEST(TimeUtilTest, LayoutsZeroFillEveryField)
{
    const Time time {2024, 3, 5, 9, 7, 2, 45};
    EXPECT_EQ(TimeUtil::Format(time, 0), "2024-03-05 09:07:02.045");
    EXPECT_EQ(TimeUtil::Format(time, 1), "2024-03-05 09:07:02");
    EXPECT_EQ(TimeUtil::Format(time, 2), "20240305090702");
    EXPECT_EQ(TimeUtil::Format(time, 3), "2024-03-05");
    EXPECT_EQ(TimeUtil::Format(time, 4), "09:07:02");
    // A five-digit year is printed whole, and a second of 60 passes through unchanged.
    EXPECT_EQ(TimeUtil::Format(Time {12345, 12, 31, 23, 59, 60, 999}, 0), "12345-12-31 23:59:60.999");
}

TEST(TimeUtilTest, UnknownFormatsGiveEmptyText)
{
    for (int format : {-1, 5, 100}) {
        EXPECT_EQ(TimeUtil::GetInstance().GetTime(format), "") << format;
    }
}

TEST(TimeUtilTest, CurrentTimeMatchesItsLayout)
{
    auto& util = TimeUtil::GetInstance();
    EXPECT_TRUE(std::regex_match(util.GetTime(0), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")));
    EXPECT_TRUE(std::regex_match(util.GetTime(2), std::regex(R"(\d{14})")));
    EXPECT_TRUE(std::regex_match(util.GetTime(4), std::regex(R"(\d\d:\d\d:\d\d)")));
}

}  // namespace

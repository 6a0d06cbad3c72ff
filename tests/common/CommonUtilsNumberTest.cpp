/*
 * Tests of the number helpers on fixed texts. ToHexString pads to a minimum width and never cuts
 * digits. IsInteger checks plain decimal texts against the 32-bit or 64-bit range, and StrToInt
 * and StrToInt64 leave their output untouched when they refuse. IsHexNumber limits the significant
 * digits after an optional "0x", and HexStrToUint64 converts the text as written. Very long texts
 * check that leading zeros don't count toward a limit.
 */
#include <gtest/gtest.h>

#include "common/CommonUtils.h"

namespace {

using namespace Dap::CommonUtils;

TEST(CommonUtilsNumberTest, ToHexString)
{
    // The width is a minimum: 26 is "1a", padded to "0x001a". 74565 is 0x12345, five digits, so it
    // is printed in full past the width of 4.
    EXPECT_EQ(ToHexString(26, 4, false), "0x001a");
    EXPECT_EQ(ToHexString(0, 4, false), "0x0000");
    EXPECT_EQ(ToHexString(74565, 4, false), "0x12345");
    EXPECT_EQ(ToHexString(0xDEADBEEF, 16, false), "0x00000000deadbeef");
    EXPECT_EQ(ToHexString(UINT64_MAX, 16, false), "0xffffffffffffffff");
    // The uppercase flag raises both the prefix and the digits, but for zero the checked result
    // keeps a lowercase "0x".
    EXPECT_EQ(ToHexString(0xAB, 4, true), "0X00AB");
    EXPECT_EQ(ToHexString(0, 2, true), "0x00");
    EXPECT_EQ(ToHexString(5, 0, false), "0x5");
}

struct IntegerCase {
    std::string text;
    bool is32;
    bool is64;
};

TEST(CommonUtilsNumberTest, IsInteger)
{
    // Leading zeros and "-0" are accepted. A "+" sign, any space, a fraction or a hex prefix is
    // refused, as is any value outside the range.
    const IntegerCase cases[] = {
        {"0", true, true},
        {"-0", true, true},
        {"2147483647", true, true},
        {"-2147483648", true, true},
        {"2147483648", false, true},
        {"-2147483649", false, true},
        {"000000000000000000001", true, true},
        {"9223372036854775807", false, true},
        {"-9223372036854775808", false, true},
        {"9223372036854775808", false, false},
        {"-9223372036854775809", false, false},
        {"10000000000000000000", false, false},
        {"+1", false, false},
        {"1.0", false, false},
        {"", false, false},
        {"-", false, false},
        {"1 ", false, false},
        {" 1", false, false},
        {"--1", false, false},
        {"1-", false, false},
        {"0x10", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsInteger(c.text, false), c.is32) << "'" << c.text << "'";
        EXPECT_EQ(IsInteger(c.text, true), c.is64) << "'" << c.text << "'";
    }
}

TEST(CommonUtilsNumberTest, StrToIntConvertsOnlyWholeIntegers)
{
    // The sentinel 7 shows that a refused conversion keeps the previous value.
    int value = 7;
    EXPECT_TRUE(StrToInt("-2147483648", value));
    EXPECT_EQ(value, INT32_MIN);
    EXPECT_TRUE(StrToInt("0042", value));
    EXPECT_EQ(value, 42);
    value = 7;
    EXPECT_FALSE(StrToInt("42abc", value));
    EXPECT_FALSE(StrToInt("2147483648", value));
    EXPECT_EQ(value, 7);

    int64_t wide = 7;
    EXPECT_TRUE(StrToInt64("-9223372036854775808", wide));
    EXPECT_EQ(wide, INT64_MIN);
    EXPECT_FALSE(StrToInt64("9223372036854775808", wide));
    // The value is still INT64_MIN from the call before, so the overflowing text left it
    // untouched.
    EXPECT_EQ(wide, INT64_MIN);
}

TEST(CommonUtilsNumberTest, LongNumberTextsAreCheckedWithoutCrashing)
{
    const std::string digits(200000, '9');
    int value = 7;
    EXPECT_FALSE(IsInteger(digits, true));
    EXPECT_FALSE(StrToInt("-" + digits, value));
    // 200000 leading zeros don't count toward the range, so the value is 12.
    EXPECT_TRUE(StrToInt(std::string(200000, '0') + "12", value));
    EXPECT_EQ(value, 12);
    // 200000 significant hex digits exceed the limit of 16 and are refused.
    EXPECT_FALSE(IsHexNumber("0x" + std::string(200000, 'f'), 16));
    uint64_t address = 0;
    // Leading zeros after "0x" are not counted, so 200000 of them followed by "ff" convert to 255.
    EXPECT_TRUE(HexStrToUint64("0x" + std::string(200000, '0') + "ff", address));
    EXPECT_EQ(address, 0xFFU);
}

struct HexCase {
    std::string text;
    int maxDigits;
    bool accepted;
};

TEST(CommonUtilsNumberTest, IsHexNumber)
{
    const HexCase cases[] = {
        {"0x00001234567890abcdef", 16, true},
        {"0x1234567890abcdef0", 16, false},
        {"0x", 16, false},
        {"", 16, false},
        {"   ", 16, false},
        {"0", 16, true},
        {"0x0", 16, true},
        {"0X1F", 16, false},
        {"0x0x12", 16, true},
        {"  0x1F  ", 16, true},
        {"1F", 16, true},
        {"0x1g", 16, false},
        {"0x 1", 16, false},
        {"\t0x1", 16, false},
        {"0x123", 2, false},
        {"0x12", 2, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsHexNumber(c.text, c.maxDigits), c.accepted) << "'" << c.text << "'";
    }
}

TEST(CommonUtilsNumberTest, HexStrToUint64ConvertsTheUnmodifiedText)
{
    const std::pair<std::string, uint64_t> cases[] = {
        {"0x7fff0000", 0x7fff0000U},
        {"  0xFFFFFFFFFFFFFFFF ", UINT64_MAX},
        {"0x0000ffffffffffffffff", UINT64_MAX},
        {"ff", 0xFFU},
        {"0x0x12", 0},  // the conversion stops at the second "x"
    };
    for (const auto& [text, expected] : cases) {
        uint64_t value = 1;
        EXPECT_TRUE(HexStrToUint64(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    uint64_t value = 1;
    // Seventeen significant digits overflow 64 bits and are refused. So is a bare "0x", and value
    // keeps its 1.
    EXPECT_FALSE(HexStrToUint64("0x10000000000000000", value));
    EXPECT_FALSE(HexStrToUint64("0x", value));
    EXPECT_EQ(value, 1U);
}

}  // namespace

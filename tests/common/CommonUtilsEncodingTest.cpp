/*
 * Tests of the CommonUtils text codecs, fed fixed inputs. Base64 is checked against known pairs,
 * by a round trip of every byte value and by malformed texts, which decode to the empty string.
 * The three escape parsers share ExpectEscapes, which checks both the verdict and that a refused
 * text leaves the output character untouched. The UTF-8 helpers count trail bytes from a lead
 * byte, cut a text before an incomplete last character and validate whole texts.
 */
#include <gtest/gtest.h>

#include "common/CommonUtils.h"

namespace {

using namespace Dap::CommonUtils;

std::string Encode(const std::string& bytes)
{
    // The length is passed as uint32_t, the width that Base64Encode takes.
    return Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(CommonUtilsEncodingTest, Base64KnownTexts)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Encode(bytes), text) << text;
        EXPECT_EQ(Base64Decode(text), bytes) << text;
    }
    // A null buffer gives the empty text even when a nonzero length is passed.
    EXPECT_EQ(Base64Encode(nullptr, 4), "");
}

TEST(CommonUtilsEncodingTest, Base64RoundTripOfEveryByteValue)
{
    std::string all;
    for (int value = 0; value < 256; ++value) {
        all += static_cast<char>(value);
    }
    // Every length modulo 3, so every padding form carries every byte value.
    for (std::size_t cut = 0; cut < 3; ++cut) {
        // Cuts 0, 1 and 2 give 256, 255 and 254 bytes. Their remainders modulo 3 are 1, 0 and 2,
        // so the last group has two "=", none and one.
        const std::string bytes = all.substr(cut);
        const std::string text = Encode(bytes);
        // Padding always fills the last group, so a valid text's length is a multiple of 4. For
        // example, 256 bytes give 86 groups, which is 344 characters.
        EXPECT_EQ(text.size() % 4, 0U);
        EXPECT_EQ(Base64Decode(text), bytes) << "cut " << cut;
    }
}

TEST(CommonUtilsEncodingTest, Base64DecodeRefusesMalformedTexts)
{
    // A refusal also yields the empty string, so the "" case passes whether the empty text is
    // refused or decoded to nothing.
    const std::string malformed[] = {
        "",
        "Zm9vY",      // length 5
        "Zm=v",       // "=" in the middle
        "Zg==Zm9v",   // padding before the last group
        "Z===",       // three "="
        "====",
        "Zm9v\n",
        "Zm 9",
        "Zm9-",       // URL-safe alphabet
    };
    for (const auto& text : malformed) {
        EXPECT_EQ(Base64Decode(text), "") << "'" << text << "'";
    }
}

TEST(CommonUtilsEncodingTest, Base64DecodesAMegabyte)
{
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Multiplying by 131 and adding 7, cut down to a char, spreads many different byte values
        // over the megabyte.
        bytes[i] = static_cast<char>(i * 131 + 7);
    }
    const std::string text = Encode(bytes);
    EXPECT_EQ(Base64Decode(text), bytes);
    // One extra character makes the length not a multiple of 4, so the whole megabyte is refused.
    EXPECT_EQ(Base64Decode(text + "A"), "");
    // A single bad character after a megabyte of valid groups still refuses the whole input.
    EXPECT_EQ(Base64Decode(std::string(1 << 20, 'A') + "*AAA"), "");
}

struct EscapeCase {
    std::string text;
    bool accepted;
    char value;
};

void ExpectEscapes(bool (*parse)(const std::string&, char&), const std::vector<EscapeCase>& cases)
{
    for (const auto& c : cases) {
        // The '#' sentinel shows whether a refused text left the output unchanged.
        char out = '#';
        EXPECT_EQ(parse(c.text, out), c.accepted) << "'" << c.text << "'";
        EXPECT_EQ(out, c.accepted ? c.value : '#') << "'" << c.text << "'";
    }
}

TEST(CommonUtilsEncodingTest, SimpleEscapes)
{
    // A simple escape is exactly a backslash and one of the listed characters. A trailing space, a
    // missing character or "\x" is refused.
    ExpectEscapes(ParseSimpleEscape, {
        {"\\0", true, 0}, {"\\a", true, 7}, {"\\b", true, 8}, {"\\t", true, 9},
        {"\\n", true, 10}, {"\\v", true, 11}, {"\\f", true, 12}, {"\\r", true, 13},
        {"\\\"", true, 34}, {"\\'", true, 39}, {"\\?", true, 63}, {"\\\\", true, 92},
        {"\\x", false, 0}, {"\\e", false, 0}, {"n", false, 0}, {"\\n ", false, 0},
        {"\\", false, 0}, {"", false, 0},
    });
}

TEST(CommonUtilsEncodingTest, HexEscapes)
{
    // The hex form takes one or two digits in either case after a lowercase "x". Three digits,
    // "\X" or a trailing space are refused.
    ExpectEscapes(ParseHexEscape, {
        {"\\x41", true, 'A'}, {"\\x7", true, 7}, {"\\xff", true, '\xff'}, {"\\xFf", true, '\xff'},
        {"\\x", false, 0}, {"\\x123", false, 0}, {"\\xg", false, 0}, {"x41", false, 0},
        {"\\X41", false, 0}, {"\\x4 ", false, 0},
    });
}

TEST(CommonUtilsEncodingTest, OctalEscapes)
{
    // The octal form takes one to three digits with a value up to 255. "\400" is 256 and is
    // refused, and "\12" is 10, the newline.
    ExpectEscapes(ParseOctalEscape, {
        {"\\101", true, 'A'}, {"\\0", true, '\0'}, {"\\377", true, '\xff'}, {"\\12", true, '\n'},
        {"\\400", false, 0}, {"\\777", false, 0}, {"\\8", false, 0}, {"\\", false, 0},
        {"\\1234", false, 0}, {"101", false, 0},
    });
}

TEST(CommonUtilsEncodingTest, Utf8TrailCount)
{
    const std::pair<unsigned char, int> cases[] = {
        {0x41, 0}, {0x80, 0}, {0xBF, 0}, {0xC3, 1}, {0xE2, 2}, {0xF0, 3},
        {0xF8, 4}, {0xFC, 5}, {0xFD, 5}, {0xFE, 0}, {0xFF, 0},
    };
    for (const auto& [byte, count] : cases) {
        const char lead = static_cast<char>(byte);
        EXPECT_EQ(GetUtf8TrailCount(&lead), count) << int(byte);
    }
    EXPECT_EQ(GetUtf8TrailCount(nullptr), 0);
}

// Output read in pieces is cut before a character whose bytes have not all come.
TEST(CommonUtilsEncodingTest, CompleteUtf8Length)
{
    const std::pair<std::string, size_t> cases[] = {
        {"", 0},
        {"plain", 5},
        {"caf\xc3\xa9", 5},
        {"caf\xc3", 3},
        {"\xe2\x82\xac", 3},
        {"a\xe2\x82", 1},
        {"a\xe2", 1},
        {"\xf0\x9f\x98", 0},
        {"\xf0\x9f\x98\x80", 4},
        {"ab\x80\x80", 4},  // stray continuation bytes are no character to wait for
        {"ab\xff", 3},
    };
    for (const auto& [text, length] : cases) {
        EXPECT_EQ(GetCompleteUtf8Length(text), length) << text;
    }
}

TEST(CommonUtilsEncodingTest, IsValidUtf8)
{
    // "\xc3" "A" is split into two literals because a hex escape in C++ takes every following hex
    // digit, and "\xc3A" would not be one byte.
    const std::pair<std::string, bool> cases[] = {
        {"plain ascii", true},
        {"", true},
        {"caf\xc3\xa9", true},
        {"\xe2\x82\xac \xf0\x9f\x98\x80", true},
        {"\x80", false},
        {"\xc3" "A", false},
        {"ab\xc3", false},
        {"\xe2\x82", false},
        {"\xff", false},
        {std::string("ok\0\xff", 4), true},  // only the bytes before the first NUL count
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(IsValidUtf8(text), valid) << text;
    }
}

}  // namespace

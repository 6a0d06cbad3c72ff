/*
 * Hand-written Base64 encoding and decoding, parsers for C character escapes, and UTF-8 checks
 * over raw bytes. The escape parsers share EscapeValue, which checks the backslash, the marker and
 * the digit count before DigitsValue sums the digits. The UTF-8 helpers build on
 * GetUtf8TrailCount, which reads how many continuation bytes a lead byte announces.
 */
#include "common/CommonUtilsEncoding.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Dap::CommonUtils {

namespace {

constexpr char BASE64_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, -1 for any other byte ("=" included).
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    return c == '/' ? 63 : -1;
}

// Non-empty, a multiple of 4 long, alphabet characters and then at most two "=".
bool IsWellFormedBase64(const std::string& text)
{
    if (text.empty() || text.size() % 4 != 0) {
        return false;
    }
    // dataEnd is one past the last byte that is not "=", so text.size() - dataEnd counts the
    // trailing fill; an all-"=" text gives dataEnd 0 and fails the limit, and any "=" before
    // dataEnd fails the alphabet loop below.
    const std::size_t dataEnd = text.find_last_not_of('=') + 1;
    if (text.size() - dataEnd > 2) {
        return false;
    }
    for (std::size_t i = 0; i < dataEnd; ++i) {
        if (Base64Value(text[i]) < 0) {
            return false;
        }
    }
    return true;
}

int OctalValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The value of text[begin, end) in the given base, or -1 when a character is not a digit of it.
int DigitsValue(const std::string& text, std::size_t begin, int base, int (*digit)(char))
{
    int value = 0;
    // Reads up to the end of text; callers cap its length first, so value stays at most 255 for
    // two hex digits or 511 for three octal ones.
    for (std::size_t i = begin; i < text.size(); ++i) {
        const int d = digit(text[i]);
        if (d < 0) {
            return -1;
        }
        value = value * base + d;
    }
    return value;
}

// "\" + marker + between 1 and maxDigits digits; gives the digits' value or -1.
int EscapeValue(const std::string& text, const std::string& marker, std::size_t maxDigits,
    int base, int (*digit)(char))
{
    const std::size_t head = 1 + marker.size();
    // Example: "\x4" has head 2 and one digit, so it passes, while "\x" and "\x123" fail the
    // length test before any digit is read.
    if (text.size() <= head || text.size() > head + maxDigits || text[0] != '\\' ||
        text.compare(1, marker.size(), marker) != 0) {
        return -1;
    }
    return DigitsValue(text, head, base, digit);
}

}  // namespace

std::string Base64Encode(const char* data, uint32_t length)
{
    std::string encoded;
    if (data == nullptr) {
        return encoded;
    }
    // Every started group of three bytes gives four characters: length 4 reserves (4 + 2) / 3 * 4
    // = 8.
    encoded.reserve((static_cast<std::size_t>(length) + 2) / 3 * 4);
    const auto byteAt = [data](uint32_t i) { return static_cast<unsigned char>(data[i]); };
    for (uint32_t i = 0; i < length; i += 3) {
        const uint32_t remaining = length - i;
        // Missing bytes of the last group count as zero and their characters become "=": one byte
        // left gives two characters and "==", two bytes left give three characters and "=".
        const uint32_t group = (byteAt(i) << 16) | (remaining > 1 ? byteAt(i + 1) << 8 : 0) |
            (remaining > 2 ? byteAt(i + 2) : 0);
        encoded += BASE64_ALPHABET[(group >> 18) & 0x3F];
        encoded += BASE64_ALPHABET[(group >> 12) & 0x3F];
        encoded += remaining > 1 ? BASE64_ALPHABET[(group >> 6) & 0x3F] : '=';
        encoded += remaining > 2 ? BASE64_ALPHABET[group & 0x3F] : '=';
    }
    return encoded;
}

std::string Base64Decode(const std::string& text)
{
    std::string decoded;
    if (!IsWellFormedBase64(text)) {
        return decoded;
    }
    decoded.reserve(text.size() / 4 * 3);
    // "=" only stands in the last two places, where it counts as 0 and ends the output.
    const auto valueAt = [&text](std::size_t i) {
        return text[i] == '=' ? 0u : static_cast<unsigned>(Base64Value(text[i]));
    };
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const unsigned group = (valueAt(i) << 18) | (valueAt(i + 1) << 12) |
            (valueAt(i + 2) << 6) | valueAt(i + 3);
        decoded += static_cast<char>(group >> 16);
        // Fill only sits in the last group, and a "=" in the third place implies one in the
        // fourth, so such a group yields one byte; a "=" only in the fourth place yields two.
        if (text[i + 2] == '=') {
            break;
        }
        decoded += static_cast<char>((group >> 8) & 0xFF);
        if (text[i + 3] == '=') {
            break;
        }
        decoded += static_cast<char>(group & 0xFF);
    }
    return decoded;
}

bool ParseSimpleEscape(const std::string& text, char& out)
{
    static constexpr std::array<std::pair<char, char>, 12> escapes = {{
        {'0', 0}, {'a', 7}, {'b', 8}, {'t', 9}, {'n', 10}, {'v', 11},
        {'f', 12}, {'r', 13}, {'"', 34}, {'\'', 39}, {'?', 63}, {'\\', 92},
    }};
    if (text.size() != 2 || text[0] != '\\') {
        return false;
    }
    for (const auto& [letter, value] : escapes) {
        if (text[1] == letter) {
            out = value;
            return true;
        }
    }
    return false;
}

bool ParseHexEscape(const std::string& text, char& out)
{
    const int value = EscapeValue(text, "x", 2, 16, HexValue);
    if (value < 0) {
        return false;
    }
    out = static_cast<char>(value);
    return true;
}

bool ParseOctalEscape(const std::string& text, char& out)
{
    // The marker is empty, so one to three octal digits follow the backslash directly; "\777"
    // reaches 511 and is refused by the range test.
    const int value = EscapeValue(text, "", 3, 8, OctalValue);
    if (value < 0 || value > 255) {
        return false;
    }
    out = static_cast<char>(value);
    return true;
}

int GetUtf8TrailCount(const char* lead)
{
    struct LeadForm {
        unsigned char mask;
        unsigned char value;
        int trailCount;
    };
    static constexpr std::array<LeadForm, 5> forms = {{
        {0xE0, 0xC0, 1}, {0xF0, 0xE0, 2}, {0xF8, 0xF0, 3}, {0xFC, 0xF8, 4}, {0xFE, 0xFC, 5},
    }};
    if (lead == nullptr) {
        return 0;
    }
    const auto byte = static_cast<unsigned char>(*lead);
    // The forms are tried in order and the first whose masked bits match wins; a byte matching
    // none, such as ASCII or a continuation byte, gives 0.
    for (const LeadForm& form : forms) {
        if ((byte & form.mask) == form.value) {
            return form.trailCount;
        }
    }
    return 0;
}

size_t GetCompleteUtf8Length(const std::string& text)
{
    constexpr size_t LONGEST_FORM = 6;
    // Walks back at most six bytes to the last byte that is not a continuation byte, then compares
    // how many bytes follow it with how many it announces.
    for (size_t back = 1; back <= std::min(text.size(), LONGEST_FORM); ++back) {
        const char* c = &text[text.size() - back];
        if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) {
            // back counts that byte too, so trailCount >= back means fewer than trailCount bytes
            // follow it. Example: a lead announcing 2 followed by one continuation gives back 2,
            // so the text is cut by 2; an ASCII last byte gives 0 >= 1, false, and the full size.
            return static_cast<size_t>(GetUtf8TrailCount(c)) >= back ? text.size() - back : text.size();
        }
    }
    return text.size();
}

bool IsValidUtf8(const std::string& text)
{
    int pending = 0;
    // Walking c_str up to a NUL means bytes after an embedded NUL are not checked.
    for (const char* c = text.c_str(); *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (pending > 0) {
            if (byte < 0x80 || byte > 0xBF) {
                return false;
            }
            --pending;
        } else if (byte >= 0x80) {
            // A byte from 0x80 up that announces no continuation bytes, such as a stray
            // continuation byte, fails.
            pending = GetUtf8TrailCount(c);
            if (pending == 0) {
                return false;
            }
        }
    }
    // A sequence cut off at the end leaves pending above zero and fails.
    return pending == 0;
}

}  // namespace Dap::CommonUtils

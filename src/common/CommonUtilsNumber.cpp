/*
 * Formats numbers as hex and checks decimal and hex number texts by hand before converting them
 * with the standard library, so the conversions only run on texts already known to fit their type.
 */
#include "common/CommonUtilsNumber.h"

#include <algorithm>

#include "common/CommonUtilsString.h"

namespace Dap::CommonUtils {

namespace {

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The decimal magnitude limit of a signed type: one more for negative numbers.
const std::string& IntegerLimit(bool negative, bool is64)
{
    static const std::string limits[2][2] = {
        {"2147483647", "2147483648"},
        {"9223372036854775807", "9223372036854775808"},
    };
    // Rows select the width and columns the sign, so a negative text may reach one more than a
    // positive one.
    return limits[is64 ? 1 : 0][negative ? 1 : 0];
}

}  // namespace

std::string ToHexString(uint64_t value, int digits, bool upper)
{
    // The value 0 keeps the lower-case prefix even when upper is asked for.
    const bool useUpper = upper && value != 0;
    const char* alphabet = useUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    // The do-while emits at least one digit, so 0 gives "0" before padding. Example: 255 with
    // digits 4 gives "ff", padded to "0x00ff".
    do {
        hex.insert(hex.begin(), alphabet[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (digits > 0 && hex.size() < static_cast<std::size_t>(digits)) {
        hex.insert(0, static_cast<std::size_t>(digits) - hex.size(), '0');
    }
    return (useUpper ? "0X" : "0x") + hex;
}

bool IsInteger(const std::string& text, bool is64)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::size_t digitsBegin = negative ? 1 : 0;
    if (text.size() == digitsBegin ||
        !std::all_of(text.begin() + digitsBegin, text.end(), IsDecimalDigit)) {
        return false;
    }
    // Leading zeros are skipped, so "000123" compares as "123"; an all-zero magnitude is empty and
    // passes as shorter than the limit.
    const std::size_t significant = std::min(text.find_first_not_of('0', digitsBegin), text.size());
    const std::string_view magnitude(text.data() + significant, text.size() - significant);
    const std::string& limit = IntegerLimit(negative, is64);
    // At equal lengths the digit texts compare in the same order as their values: "2147483648"
    // passes only when negative.
    if (magnitude.size() != limit.size()) {
        return magnitude.size() < limit.size();
    }
    return magnitude <= limit;
}

bool StrToInt(const std::string& text, int& out)
{
    if (!IsInteger(text, false)) {
        return false;
    }
    // std::stoi cannot throw here, since IsInteger already checked the range.
    out = std::stoi(text);
    return true;
}

bool StrToInt64(const std::string& text, int64_t& out)
{
    if (!IsInteger(text, true)) {
        return false;
    }
    out = std::stoll(text);
    return true;
}

bool IsHexNumber(const std::string& text, int maxDigits)
{
    const std::string unprefixed = Trim(Trim(text, " ", TRIM_BOTH), "0x", TRIM_FRONT);
    if (unprefixed.empty()) {
        return false;
    }
    const std::string significant = Trim(unprefixed, "0", TRIM_FRONT);
    return std::all_of(significant.begin(), significant.end(), IsHexDigit) &&
        static_cast<int64_t>(significant.size()) <= maxDigits;
}

bool HexStrToUint64(const std::string& text, uint64_t& out)
{
    // At most 16 significant hex digits fit in 64 bits, so the conversion below stays in range.
    if (!IsHexNumber(text, 16)) {
        return false;
    }
    out = std::stoull(text, nullptr, 16);
    return true;
}

}  // namespace Dap::CommonUtils

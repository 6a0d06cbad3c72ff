#pragma once

#include <cstdint>
#include <string>

// Number texts. The checks are written by hand instead of with std::regex, whose
// recursive matcher overflows the stack on long texts.
namespace Dap::CommonUtils {

// "0x" and the value in lower-case hex, zero-filled to at least digits hex digits.
// upper gives "0X" and A-F, except for the value 0.
std::string ToHexString(uint64_t value, int digits, bool upper);

// An optional "-" and at least one decimal digit, within the range of int32 (or int64).
bool IsInteger(const std::string& text, bool is64);
// Converts only texts that IsInteger accepts; out is untouched otherwise.
bool StrToInt(const std::string& text, int& out);
bool StrToInt64(const std::string& text, int64_t& out);
// Blanks around, any number of leading "0x" and leading zeros allowed; at most
// maxDigits significant hex digits.
bool IsHexNumber(const std::string& text, int maxDigits);
// Converts only texts that IsHexNumber(text, 16) accepts; out is untouched otherwise.
bool HexStrToUint64(const std::string& text, uint64_t& out);

}  // namespace Dap::CommonUtils

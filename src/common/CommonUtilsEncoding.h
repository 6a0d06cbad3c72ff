#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Base64, the C character escapes and the UTF-8 test. Input is checked by hand, never
// with std::regex, so that megabyte-long texts are safe.
namespace Dap::CommonUtils {

// Standard Base64 with "=" fill and no line breaks; a null data pointer gives "".
std::string Base64Encode(const char* data, uint32_t length);
// The empty text for anything that is not well-formed padded Base64.
std::string Base64Decode(const std::string& text);

// One of the twelve two-byte escapes such as "\n" or "\?".
bool ParseSimpleEscape(const std::string& text, char& out);
// "\x" and one or two hex digits.
bool ParseHexEscape(const std::string& text, char& out);
// "\" and one to three octal digits with a value below 256.
bool ParseOctalEscape(const std::string& text, char& out);

// The number of continuation bytes a lead byte announces (0 for ASCII, continuation
// bytes, 0xFE, 0xFF and a null pointer).
int GetUtf8TrailCount(const char* lead);
// The length of text without the multi-byte character at its end whose continuation
// bytes have not all come yet: text that arrives in pieces is cut there.
size_t GetCompleteUtf8Length(const std::string& text);
// Checks the bytes up to the first NUL; overlong forms and surrogates are not tested.
bool IsValidUtf8(const std::string& text);

}  // namespace Dap::CommonUtils

#pragma once

#include <string>
#include <vector>

namespace Dap::CommonUtils {

// Trim modes: the front, the end, or both (front first).
inline constexpr int TRIM_BOTH = 0;
inline constexpr int TRIM_FRONT = 1;
inline constexpr int TRIM_BACK = 2;

// False for an empty prefix or one longer than text.
bool StartsWith(const std::string& text, const std::string& prefix);
// False for an empty suffix or one longer than text.
bool EndsWith(const std::string& text, const std::string& suffix);
// Pieces between delimiters; empty pieces are dropped. With keepDelimiter every kept
// piece ends in the delimiter, the last one included.
std::vector<std::string> Split(const std::string& text, const std::string& delimiter,
    bool keepDelimiter);
// Removes whole repeated tokens from the front and/or the end (see the TRIM_ modes);
// any other mode or an empty token leaves text unchanged.
std::string Trim(const std::string& text, const std::string& token, const int& mode);
// Left-to-right replacement; inserted text is never searched again. An empty from
// leaves text unchanged.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);
// False for a null pointer and the empty text; true when every byte is an ASCII letter or digit.
bool IsAlnumString(const char* text);
// Upper-cases the drive letter of "c:\..." or "c:/...".
std::string NormalizeDriveLetter(std::string path);
// Pads text with fill to at least width bytes (right-padded when left); never cuts.
std::string FormatWidth(const char* text, int width, char fill, bool left);

}  // namespace Dap::CommonUtils

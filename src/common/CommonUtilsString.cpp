/*
 * Byte-string helpers: prefix and suffix tests, splitting on a delimiter, trimming repeated
 * tokens, replacement, an ASCII alphanumeric test, drive-letter case and padding to a width.
 */
#include "common/CommonUtilsString.h"

#include <cctype>

namespace Dap::CommonUtils {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return !prefix.empty() && prefix.size() <= text.size() &&
        text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size check keeps text.size() - suffix.size() from wrapping below zero.
    return !suffix.empty() && suffix.size() <= text.size() &&
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> Split(const std::string& text, const std::string& delimiter,
    bool keepDelimiter)
{
    std::vector<std::string> pieces;
    if (text.empty() || delimiter.empty()) {
        return pieces;
    }
    // Appending one delimiter closes the last piece, so every piece ends at a found delimiter:
    // "a,,b" with "," becomes "a,,b," and yields "a" and "b".
    const std::string closed = text + delimiter;
    std::size_t start = 0;
    for (std::size_t found = closed.find(delimiter); found != std::string::npos;
         found = closed.find(delimiter, start)) {
        // Adjacent delimiters give found == start and are skipped, which is how empty pieces are
        // dropped.
        if (found > start) {
            pieces.push_back(closed.substr(start, found - start) + (keepDelimiter ? delimiter : ""));
        }
        start = found + delimiter.size();
    }
    return pieces;
}

namespace {

// Index just past the leading run of whole tokens.
std::size_t FrontTokenEnd(const std::string& text, const std::string& token)
{
    std::size_t begin = 0;
    // Matches whole tokens only: "abab" with token "ab" gives 4, "aba" gives 2.
    while (text.size() - begin >= token.size() && text.compare(begin, token.size(), token) == 0) {
        begin += token.size();
    }
    return begin;
}

// Index of the start of the trailing run of whole tokens, not before begin.
std::size_t BackTokenStart(const std::string& text, const std::string& token, std::size_t begin)
{
    std::size_t end = text.size();
    // Stopping at begin keeps the back run from overlapping the front one: "xxx" with token "x"
    // has begin 3 after the front pass, so end stays 3 and the result is empty.
    while (end - begin >= token.size() &&
        text.compare(end - token.size(), token.size(), token) == 0) {
        end -= token.size();
    }
    return end;
}

}  // namespace

std::string Trim(const std::string& text, const std::string& token, const int& mode)
{
    if (token.empty() || (mode != TRIM_BOTH && mode != TRIM_FRONT && mode != TRIM_BACK)) {
        return text;
    }
    // For TRIM_BOTH, "xxabxx" with "x" gives begin 2 and end 4, so "ab".
    const std::size_t begin = mode == TRIM_BACK ? 0 : FrontTokenEnd(text, token);
    const std::size_t end = mode == TRIM_FRONT ? text.size() : BackTokenStart(text, token, begin);
    return text.substr(begin, end - begin);
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty()) {
        return text;
    }
    std::string result;
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string::npos;
         found = text.find(from, start)) {
        result.append(text, start, found - start).append(to);
        // Searching resumes after the replaced text: "aaa" with "aa" to "b" gives "ba".
        start = found + from.size();
    }
    return result.append(text, start, std::string::npos);
}

bool IsAlnumString(const char* text)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    for (; *text != '\0'; ++text) {
        const char c = *text;
        // Explicit ASCII ranges keep the test independent of the C locale.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return false;
        }
    }
    return true;
}

std::string NormalizeDriveLetter(std::string path)
{
    const auto isAsciiLetter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == ':' &&
        (path[2] == '\\' || path[2] == '/')) {
        // The cast to unsigned char keeps toupper defined for bytes above 127; "c:/x" becomes
        // "C:/x", while "c:" alone is too short and stays as it is.
        path[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    }
    return path;
}

std::string FormatWidth(const char* text, int width, char fill, bool left)
{
    if (text == nullptr) {
        return {};
    }
    std::string result(text);
    // A width of zero or less, or a text already that long, leaves the text as it is.
    if (width > 0 && result.size() < static_cast<std::size_t>(width)) {
        const std::size_t padding = static_cast<std::size_t>(width) - result.size();
        // left inserts at the end: "ab" to width 4 with '.' gives "ab.." when left and "..ab"
        // otherwise.
        result.insert(left ? result.size() : 0, padding, fill);
    }
    return result;
}

}  // namespace Dap::CommonUtils

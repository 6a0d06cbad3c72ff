#pragma once

#include <optional>
#include <regex>
#include <string>

// Thin std::regex (ECMAScript) wrappers for callers with constant patterns and short
// texts; an invalid pattern throws std::regex_error.
namespace Dap::CommonUtils {

bool RegexSearch(const std::string& text, const std::string& pattern);
bool RegexSearchIgnoreCase(const std::string& text, const std::string& pattern);
// The groups of a whole-text match; they point into text, which must outlive them.
std::optional<std::smatch> RegexMatchGroups(const std::string& text, const std::string& pattern);
// A temporary text would leave the groups dangling.
std::optional<std::smatch> RegexMatchGroups(std::string&& text, const std::string& pattern) = delete;

}  // namespace Dap::CommonUtils

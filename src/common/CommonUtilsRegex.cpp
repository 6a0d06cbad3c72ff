/*
 * Each call compiles the pattern afresh; the searches accept a match anywhere in text, while
 * RegexMatchGroups requires the whole text to match.
 */
#include "common/CommonUtilsRegex.h"

namespace Dap::CommonUtils {

bool RegexSearch(const std::string& text, const std::string& pattern)
{
    return std::regex_search(text, std::regex(pattern));
}

bool RegexSearchIgnoreCase(const std::string& text, const std::string& pattern)
{
    return std::regex_search(text, std::regex(pattern, std::regex::ECMAScript | std::regex::icase));
}

std::optional<std::smatch> RegexMatchGroups(const std::string& text, const std::string& pattern)
{
    std::smatch groups;
    // On success groups[0] spans the whole text and groups[n] holds the n-th capture.
    if (!std::regex_match(text, groups, std::regex(pattern))) {
        return std::nullopt;
    }
    return groups;
}

}  // namespace Dap::CommonUtils

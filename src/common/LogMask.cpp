#include "common/LogMask.h"

#include <string_view>
#include <vector>

namespace Dap {
namespace {

const std::string KEY = "\"password\"";
constexpr std::string_view BLANKS = " \t\r\n";

// The end of the JSON string that opens at start, or npos when it does not end.
size_t StringEnd(const std::string& text, size_t start)
{
    for (size_t at = start + 1; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == '"') {
            return at;
        }
    }
    return std::string::npos;
}

}  // namespace

std::string MaskPasswords(const std::string& text)
{
    std::string masked = text;
    for (size_t key = masked.find(KEY); key != std::string::npos; key = masked.find(KEY, key + 1)) {
        size_t colon = masked.find_first_not_of(BLANKS, key + KEY.size());
        if (colon == std::string::npos || masked[colon] != ':') {
            continue;
        }
        size_t open = masked.find_first_not_of(BLANKS, colon + 1);
        if (open == std::string::npos || masked[open] != '"') {
            continue;
        }
        size_t close = StringEnd(masked, open);
        if (close == std::string::npos) {
            close = masked.size();
        }
        masked.replace(open + 1, close - open - 1, "***");
    }
    return masked;
}

nlohmann::json MaskPasswordsInJson(const nlohmann::json& value)
{
    nlohmann::json masked = value;
    std::vector<nlohmann::json*> open = {&masked};
    while (!open.empty()) {
        nlohmann::json* node = open.back();
        open.pop_back();
        if (node->is_object()) {
            for (auto& [key, member] : node->items()) {
                if (key == "password" && member.is_string()) {
                    member = "***";
                }
            }
        }
        if (node->is_structured()) {
            for (auto& member : *node) {
                open.push_back(&member);
            }
        }
    }
    return masked;
}

}  // namespace Dap

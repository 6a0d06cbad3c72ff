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

void AppendMaskedPasswords(std::string& out, const std::string& text)
{
    size_t copied = 0;
    for (size_t key = text.find(KEY); key != std::string::npos; key = text.find(KEY, key + 1)) {
        size_t colon = text.find_first_not_of(BLANKS, key + KEY.size());
        if (colon == std::string::npos || text[colon] != ':') {
            continue;
        }
        size_t open = text.find_first_not_of(BLANKS, colon + 1);
        if (open == std::string::npos || text[open] != '"') {
            continue;
        }
        size_t close = StringEnd(text, open);
        if (close == std::string::npos) {
            close = text.size();
        }
        out.append(text, copied, open + 1 - copied);
        out += "***";
        copied = close;
        key = close == text.size() ? close : close - 1;
    }
    out.append(text, copied, std::string::npos);
}

std::string MaskPasswords(const std::string& text)
{
    std::string masked;
    masked.reserve(text.size());
    AppendMaskedPasswords(masked, text);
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

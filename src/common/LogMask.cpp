#include "common/LogMask.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace Dap {
namespace {

constexpr std::string_view KEY = "\"password\"";
constexpr std::string_view BLANKS = " \t\r\n";
constexpr int MESSAGE_INDENT = 4;

// The next "password" key in text from position from on, or npos. A large message is
// searched through at the speed of memory: this runs on every message the log shows.
std::size_t FindKey(std::string_view text, std::size_t from)
{
    if (from >= text.size()) {
        return std::string_view::npos;
    }
    const void* found = memmem(text.data() + from, text.size() - from, KEY.data(), KEY.size());
    return found == nullptr ? std::string_view::npos : static_cast<const char*>(found) - text.data();
}

// The end of the JSON string that opens at start, or npos when it does not end.
std::size_t StringEnd(std::string_view text, std::size_t start)
{
    for (std::size_t at = start + 1; at < text.size(); ++at) {
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == '"') {
            return at;
        }
    }
    return std::string_view::npos;
}

// Hands write the parts of text in order with every password value replaced by "***".
template <typename Write>
void WriteMasked(std::string_view text, Write write)
{
    std::size_t copied = 0;
    for (std::size_t key = FindKey(text, 0); key != std::string_view::npos; key = FindKey(text, key + 1)) {
        std::size_t colon = text.find_first_not_of(BLANKS, key + KEY.size());
        if (colon == std::string_view::npos || text[colon] != ':') {
            continue;
        }
        std::size_t open = text.find_first_not_of(BLANKS, colon + 1);
        if (open == std::string_view::npos || text[open] != '"') {
            continue;
        }
        std::size_t close = StringEnd(text, open);
        if (close == std::string_view::npos) {
            close = text.size();
        }
        write(text.substr(copied, open + 1 - copied));
        write("***");
        copied = close;
        key = close == text.size() ? close : close - 1;
    }
    write(text.substr(copied));
}

// Calls visit with every object in value, at any depth, without recursion.
template <typename Json, typename Visit>
void VisitObjects(Json& value, Visit visit)
{
    std::vector<Json*> open = {&value};
    while (!open.empty()) {
        Json* node = open.back();
        open.pop_back();
        if (node->is_object()) {
            visit(*node);
        }
        if (node->is_structured()) {
            for (auto& member : *node) {
                open.push_back(&member);
            }
        }
    }
}

bool IsPasswordText(const nlohmann::json& object, nlohmann::json::const_iterator member)
{
    return member != object.end() && member->is_string();
}

}  // namespace

std::string MaskPasswords(const std::string& text)
{
    std::string masked;
    masked.reserve(text.size());
    WriteMasked(text, [&masked](std::string_view part) { masked.append(part); });
    return masked;
}

void PasswordsMasked::AppendTo(LogLine& line) const
{
    WriteMasked(text, [&line](std::string_view part) { line.Append(part); });
}

nlohmann::json MaskPasswordsInJson(const nlohmann::json& value)
{
    nlohmann::json masked = value;
    VisitObjects(masked, [](nlohmann::json& object) {
        auto member = object.find("password");
        if (IsPasswordText(object, member)) {
            *member = "***";
        }
    });
    return masked;
}

void PasswordsMaskedJson::AppendTo(LogLine& line) const
{
    // Only a value with a password is copied: requests of that kind are small.
    bool hasPassword = false;
    VisitObjects(value, [&hasPassword](const nlohmann::json& object) {
        hasPassword = hasPassword || IsPasswordText(object, object.find("password"));
    });
    if (hasPassword) {
        line.AppendJson(MaskPasswordsInJson(value), MESSAGE_INDENT);
    } else {
        line.AppendJson(value, MESSAGE_INDENT);
    }
}

}  // namespace Dap

#include "protocol/IndentedJsonText.h"

#include <array>
#include <charconv>

namespace Dap::Protocol {
namespace {

constexpr int INDENT = 4;

void AppendIndent(std::string& out, int depth)
{
    // Depth 2 gives 8 spaces.
    out.append(static_cast<std::size_t>(depth * INDENT), ' ');
}

// The library's escapes with UTF-8 left as it is: the two-character forms, and
// \u00xx in lower case for the other control characters.
void AppendEscaped(std::string& out, const std::string& text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    // plain marks the start of the pending run of bytes that need no escape, which is appended in
    // one piece. For "a\"b": at i=1 "a" is appended, then \", and plain becomes 2; after the loop
    // "b" is appended.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes are compared as unsigned, so UTF-8 bytes from 0x80 up count as plain and pass
        // through untouched.
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            continue;
        }
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (byte) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out += HEX[byte >> 4];
                out += HEX[byte & 0xF];
        }
    }
    out.append(text, plain, std::string::npos);
    out += '"';
}

template <typename Integer>
void AppendInteger(std::string& out, Integer number)
{
    // 24 characters hold the longest 64-bit value: 20 digits for the largest unsigned one, or 19
    // digits and a sign for the smallest signed one.
    std::array<char, 24> digits{};
    auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    out.append(digits.data(), end);
}

// Objects and arrays open, list their members one per line a level deeper, and close
// on a line of their own; empty ones stay "{}" and "[]".
template <typename Members, typename WriteMember>
void AppendContainer(std::string& out, const Members& members, int depth, const char* brackets, WriteMember write)
{
    // An empty container is written as the two bracket characters with no newline.
    if (members.empty()) {
        out += brackets;
        return;
    }
    out += brackets[0];
    bool first = true;
    for (auto member = members.begin(); member != members.end(); ++member) {
        // Only a newline comes before the first member and a comma and newline before each later
        // one, so no trailing comma is written.
        out += first ? "\n" : ",\n";
        first = false;
        AppendIndent(out, depth + 1);
        write(member);
    }
    out += '\n';
    AppendIndent(out, depth);
    out += brackets[1];
}

}  // namespace

void AppendIndentedJson(std::string& out, const nlohmann::json& value, int depth)
{
    switch (value.type()) {
        case nlohmann::json::value_t::object:
            // Each member is an iterator whose key is escaped as a string. Traced, {"a":[1]} at
            // depth 0 becomes "{", newline, 4 spaces, "\"a\": [", newline, 8 spaces, "1", newline,
            // 4 spaces, "]", newline, "}".
            AppendContainer(out, value, depth, "{}", [&out, depth](auto member) {
                AppendEscaped(out, member.key());
                out += ": ";
                AppendIndentedJson(out, member.value(), depth + 1);
            });
            return;
        case nlohmann::json::value_t::array:
            AppendContainer(out, value, depth, "[]",
                [&out, depth](auto member) { AppendIndentedJson(out, *member, depth + 1); });
            return;
        case nlohmann::json::value_t::string:
            AppendEscaped(out, value.get_ref<const std::string&>());
            return;
        case nlohmann::json::value_t::number_integer:
            AppendInteger(out, value.get<int64_t>());
            return;
        case nlohmann::json::value_t::number_unsigned:
            // Unsigned values are read as uint64_t, so values above the signed maximum print
            // exactly.
            AppendInteger(out, value.get<uint64_t>());
            return;
        case nlohmann::json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case nlohmann::json::value_t::null:
            out += "null";
            return;
        default:
            // Fractions keep the library's own formatting; messages hold no binary values.
            out += value.dump();
    }
}

}  // namespace Dap::Protocol

/*
 * Implements the readers that the request converters share. Number reads cut floating-point values
 * toward zero and clamp them at the 64-bit range before any narrowing. Two depth checks count
 * arrays and objects the same way: one scans raw text before parsing, the other walks a parsed
 * value with an explicit stack. A converter first calls FindMissing for its required keys. When a
 * read fails, it builds an InvalidRequest with Invalid, taking the reason from ReasonOf.
 */
#include "protocol/RequestReaders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "protocol/LifecycleRequests.h"

namespace Dap::RequestReaders {
namespace {

// Cut toward zero, saturating where a plain cast would be undefined.
int64_t TruncateToInt64(double value)
{
    // 2^63 is exactly representable as a double while INT64_MAX is not, so >= catches every value
    // that would overflow. -2^63 itself fits, hence the strict < below; e.g. 1e19 gives INT64_MAX
    // and -3.7 gives -3.
    constexpr double limit = 9223372036854775808.0;  // 2^63
    // NaN compares false against both limits, so it must be caught first; it reads as 0.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= limit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value < -limit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

// The JSON library's conversion to a 32-bit type, except that a floating-point value
// goes through TruncateToInt64 first.
template <typename T>
T ReadLow32(const nlohmann::json& value)
{
    if (value.is_number_float()) {
        // Going through uint64 makes the narrowing keep the low 32 bits, e.g. -1.5 becomes -1,
        // then 2^64-1, then 4294967295 as uint32.
        return static_cast<T>(static_cast<uint64_t>(TruncateToInt64(value.get<double>())));
    }
    // Integers and booleans go to the library's conversion; strings, arrays, objects and null
    // throw type_error 302.
    return value.get<T>();
}

}  // namespace

bool TextNestsDeeperThan(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    // Brackets inside strings are ignored, and a backslash escape keeps \" from ending a string,
    // so "[\"[[\"]" reaches depth 1 only.
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // The count is tested after the increment, so with limit 512 the 512th open
                // bracket passes and the 513th returns at once without scanning the rest.
                if (++depth > limit) {
                    return true;
                }
                break;
            case ']':
            case '}':
                // An unmatched closer does not drive the depth below zero. Malformed text is left
                // for the parser to reject.
                if (depth > 0) {
                    --depth;
                }
                break;
            default:
                break;
        }
    }
    return false;
}

bool NestsDeeperThan(const nlohmann::json& value, std::size_t limit)
{
    // The root counts as depth 1, so, as in the text scan, 512 nested containers pass and 513 are
    // refused.
    std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 1}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        // Scalars never count, whatever their depth.
        if (!node->is_structured()) {
            continue;
        }
        // The limit is tested when a node is popped, so the children of a node past the limit are
        // never pushed.
        if (depth > limit) {
            return true;
        }
        for (const auto& child : *node) {
            pending.emplace_back(&child, depth + 1);
        }
    }
    return false;
}

int64_t ReadInt64(const nlohmann::json& value)
{
    if (value.is_number_float()) {
        return TruncateToInt64(value.get<double>());
    }
    if (value.is_number_unsigned()) {
        // Unsigned values above INT64_MAX clamp, e.g. 18446744073709551615 gives
        // 9223372036854775807.
        return static_cast<int64_t>(std::min<uint64_t>(value.get<uint64_t>(), std::numeric_limits<int64_t>::max()));
    }
    return value.get<int64_t>();
}

int32_t ReadInt32(const nlohmann::json& value)
{
    return ReadLow32<int32_t>(value);
}

uint32_t ReadUInt32(const nlohmann::json& value)
{
    return ReadLow32<uint32_t>(value);
}

const nlohmann::json& ArgumentsOf(const nlohmann::json& json)
{
    // A function-local static gives callers a reference that stays valid. A message without
    // "arguments", or one that is not an object, reads as null.
    static const nlohmann::json none;
    if (json.is_object()) {
        auto found = json.find("arguments");
        if (found != json.end()) {
            return *found;
        }
    }
    return none;
}

std::vector<std::string> ReadTextsByIndex(const nlohmann::json& value)
{
    std::vector<std::string> texts;
    for (std::size_t index = 0; index < value.size(); ++index) {
        texts.push_back(value.at(index).get<std::string>());
    }
    return texts;
}

std::optional<Missing> FindMissing(const nlohmann::json& json, const Required& required)
{
    if (required.missingArgumentsText == nullptr) {
        return std::nullopt;
    }
    if (!IsPresent(json, "arguments")) {
        // With keys {"source", "lines"} and no "arguments", the client is told "source" is
        // missing; with no keys, "arguments".
        const char* name = required.keys.size() > 0 ? *required.keys.begin() : "arguments";
        return Missing{name, required.missingArgumentsText};
    }
    const char* keyText = required.missingKeyText != nullptr ? required.missingKeyText : required.missingArgumentsText;
    // Keys are tested in listed order, so the first absent one is reported. When "arguments" is
    // not an object, every key counts as absent.
    for (const char* key : required.keys) {
        if (!IsPresent(json.at("arguments"), key)) {
            return Missing{key, keyText};
        }
    }
    return std::nullopt;
}

std::unique_ptr<Protocol::Request> Invalid(const Protocol::Request& request, const std::string& reason)
{
    auto invalid = std::make_unique<Protocol::InvalidRequest>(request.command,
        "Invalid arguments for \"" + request.command + "\": " + reason + ".");
    // seq and type are copied so that the refusal answers the client's own request.
    invalid->seq = request.seq;
    invalid->type = request.type;
    return invalid;
}

std::string ReasonOf(const std::exception& error)
{
    // This exception comes from a converter taking value() of a name that ReadName could not find.
    if (dynamic_cast<const std::bad_optional_access*>(&error) != nullptr) {
        return "a value is not one of the names it takes";
    }
    std::string_view what = error.what();
    if (std::size_t end = what.find("] "); end != std::string_view::npos) {
        // E.g. "[json.exception.type_error.302] type must be string, but is number" becomes the
        // reason "a value is of the wrong type (type must be string, but is number)".
        what.remove_prefix(end + 2);  // the JSON library's "[json.exception.type_error.302] "
    }
    if (dynamic_cast<const nlohmann::json::type_error*>(&error) != nullptr) {
        return "a value is of the wrong type (" + std::string(what) + ")";
    }
    return std::string(what);
}

}  // namespace Dap::RequestReaders

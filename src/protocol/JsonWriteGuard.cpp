/*
 * Checks and mends UTF-8 text before it is dumped, and logs exceptions from writers. Validity is
 * tested by a strict dump that throws on bad bytes, with pure ASCII skipping that dump. Mending
 * goes through the library's replace handler and parses the result back. ReplaceInvalidUtf8 walks
 * a tree and mends strings and keys alike.
 */
#include "protocol/JsonWriteGuard.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/Log.h"

namespace Dap::Protocol {
namespace {

template <typename... Pieces>
void LogToJsonError(int line, const Pieces&... pieces)
{
    // Logged under the function name "ToJson" with the caller's line number.
    Log(LogLevel::ERROR, GetSourceFileName(__FILE__), "ToJson", line, pieces...);
}

bool IsAscii(const std::string& text)
{
    // Bytes below 0x80 are always valid UTF-8, so such text skips the strict dump.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Replaced through the JSON library itself, so the result is what its own
// replace handler would have sent.
bool Mend(std::string& text)
{
    if (IsValidUtf8(text)) {
        return false;
    }
    // With ensure_ascii false, each bad byte becomes U+FFFD in UTF-8: "a\xFFb" dumps as "a" EF BF
    // BD "b" in quotes.
    std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text = nlohmann::json::parse(quoted).get<std::string>();
    return true;
}

bool MendKeys(nlohmann::json& object)
{
    // Keys are collected first, because erasing them while iterating items() would invalidate the
    // iteration.
    std::vector<std::string> invalidKeys;
    for (const auto& item : object.items()) {
        if (!IsValidUtf8(item.key())) {
            invalidKeys.push_back(item.key());
        }
    }
    for (const std::string& key : invalidKeys) {
        std::string mended = key;
        Mend(mended);
        nlohmann::json value = std::move(object[key]);
        object.erase(key);
        // If the mended key already exists, or two bad keys mend alike, this assignment replaces
        // the earlier value.
        object[mended] = std::move(value);
    }
    return !invalidKeys.empty();
}

}  // namespace

bool IsValidUtf8(const std::string& text)
{
    if (IsAscii(text)) {
        return true;
    }
    try {
        (void)nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

void LogWriteFailure(const char* parseFailure)
{
    try {
        // Rethrows the exception being handled, so this must run inside a catch block; with none
        // active, std::terminate is called.
        throw;
    } catch (const nlohmann::json::type_error& e) {
        LogToJsonError(__LINE__, "Some fields' type is not match, json error: ", e.what());
    } catch (const nlohmann::json::parse_error& e) {
        LogToJsonError(__LINE__, parseFailure, e.what());
    } catch (...) {
        LogToJsonError(__LINE__, "to json failed, unknown json error.");
    }
}

bool ReplaceInvalidUtf8(nlohmann::json& value)
{
    if (value.is_string()) {
        return Mend(value.get_ref<std::string&>());
    }
    bool replaced = false;
    if (value.is_object()) {
        replaced = MendKeys(value);
    }
    if (value.is_structured()) {
        for (nlohmann::json& element : value) {
            // The recursive call comes first so that short-circuiting never skips an element once
            // something was replaced.
            replaced = ReplaceInvalidUtf8(element) || replaced;
        }
    }
    return replaced;
}

}  // namespace Dap::Protocol

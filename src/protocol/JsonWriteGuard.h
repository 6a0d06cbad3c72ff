#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The last steps of every outgoing response and event: a writer's exception never
// leaves the converter, and the message always dumps strictly as UTF-8.
namespace Dap::Protocol {

// Runs write. An exception leaving it is logged at ERROR under the function name
// "ToJson" and gives empty; parseFailure prefixes the text of a parse_error.
std::optional<nlohmann::json> WriteGuarded(const std::function<std::optional<nlohmann::json>()>& write,
    const char* parseFailure);

// True when the JSON library can write text strictly, as UTF-8.
bool IsValidUtf8(const std::string& text);

// Replaces each invalid UTF-8 sequence in every string and object key as the JSON
// library's replace handler does (U+FFFD). True when something was replaced.
bool ReplaceInvalidUtf8(nlohmann::json& value);

}  // namespace Dap::Protocol

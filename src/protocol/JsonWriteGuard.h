#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The last steps of every outgoing response and event: a writer's exception never
// leaves the converter, and the message always dumps strictly as UTF-8.
namespace Dap::Protocol {

// Logs the exception being handled at ERROR under the function name "ToJson";
// parseFailure prefixes the text of a parse_error.
void LogWriteFailure(const char* parseFailure);

// Runs write, which gives an optional (a message's tree or its text). An exception
// leaving it is logged by LogWriteFailure and gives empty.
template <typename Write>
auto WriteGuarded(Write&& write, const char* parseFailure) -> decltype(write())
{
    try {
        return write();
    } catch (...) {
        LogWriteFailure(parseFailure);
    }
    return std::nullopt;
}

// True when the JSON library can write text strictly, as UTF-8.
bool IsValidUtf8(const std::string& text);

// Replaces each invalid UTF-8 sequence in every string and object key as the JSON
// library's replace handler does (U+FFFD). True when something was replaced.
bool ReplaceInvalidUtf8(nlohmann::json& value);

}  // namespace Dap::Protocol

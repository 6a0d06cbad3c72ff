#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

// The text a message is sent as, and the same text for a message with one long
// list, written without ever holding the tree of the whole list: for a variables
// answer of 100,000 children that tree outweighs the text several times over.
namespace Dap::Protocol {

// Indent 4, keys in order, UTF-8 unescaped. A string that is not valid UTF-8 is
// logged at ERROR and sent with the bad bytes replaced, so the message is not lost.
std::string MessageText(const nlohmann::json& message);

// MessageText of message once message["body"][listKey], left as an empty array, holds
// count elements, byte for byte; element(i) makes the tree of element i, and only one
// such tree exists at a time. Its strings must be valid UTF-8 (ReplaceInvalidUtf8).
std::string MessageTextWithList(const nlohmann::json& message, const std::string& listKey, std::size_t count,
    const std::function<nlohmann::json(std::size_t)>& element);

}  // namespace Dap::Protocol

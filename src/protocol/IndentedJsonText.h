#pragma once

#include <string>

#include <nlohmann/json.hpp>

// A value's JSON text appended straight to a message being written, byte for byte
// what the JSON library's dump with indent 4 gives for it at that depth, without the
// library's own string and stream for every value.
namespace Dap::Protocol {

// Every string and key of value must be valid UTF-8 (ReplaceInvalidUtf8 leaves them so).
void AppendIndentedJson(std::string& out, const nlohmann::json& value, int depth);

}  // namespace Dap::Protocol

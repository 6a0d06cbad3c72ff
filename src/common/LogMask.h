#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace Dap {

// The text with the value of every "password" member replaced by "***", for log lines:
// the logs must not keep the credentials a client sends for a remote target.
std::string MaskPasswords(const std::string& text);
// The same for a parsed value: a copy whose "password" members, at any depth, hold "***".
nlohmann::json MaskPasswordsInJson(const nlohmann::json& value);

}  // namespace Dap

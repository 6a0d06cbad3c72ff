#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "common/LogLine.h"

namespace Dap {

// The text with the value of every "password" member replaced by "***", for log lines:
// the logs must not keep the credentials a client sends for a remote target.
std::string MaskPasswords(const std::string& text);

// A log piece written as MaskPasswords(text) straight into the line, so that a large
// message is not copied once more on its way to the log.
struct PasswordsMasked {
    const std::string& text;
    void AppendTo(LogLine& line) const;
    std::size_t SizeHint() const { return text.size(); }
};

// The same for a parsed value: a copy whose "password" members, at any depth, hold "***".
nlohmann::json MaskPasswordsInJson(const nlohmann::json& value);

// A log piece written as MaskPasswords of the value's text at indent 4 (as messages are
// sent) would be, straight into the line: a large value is never held as text.
struct PasswordsMaskedJson {
    const nlohmann::json& value;
    void AppendTo(LogLine& line) const;
};

}  // namespace Dap

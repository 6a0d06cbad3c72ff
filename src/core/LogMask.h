#pragma once

#include <string>

namespace Dap {

// The text with the value of every "password" member replaced by "***", for log lines:
// the logs must not keep the credentials a client sends for a remote target.
std::string MaskPasswords(const std::string& text);

}  // namespace Dap

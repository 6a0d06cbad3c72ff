#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace Dap::CommonUtils {

// The text every response is sent as: indent 4, UTF-8 unescaped, and invalid UTF-8
// refused. A failure is logged at ERROR and gives the empty text.
std::string JsonDump(const nlohmann::json& value);

namespace Detail {
// Runs dump and turns the JSON library's exceptions into an ERROR line and "".
std::string DumpOrLog(const std::function<std::string()>& dump);
}  // namespace Detail

}  // namespace Dap::CommonUtils

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace Dap::Protocol {

// The structured error of an error response.
struct Message {
    int64_t id = 0;
    std::string format;
    std::optional<std::pair<std::string, std::string>> variables;  // one name and its value
    std::optional<bool> sendTelemetry;
    std::optional<bool> showUser;
    std::optional<std::string> url;
    std::optional<std::string> urlLabel;

    bool operator==(const Message&) const = default;
};

}  // namespace Dap::Protocol

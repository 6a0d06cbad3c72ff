#pragma once

#include <sys/types.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/DapClient.h"

// What the benchmarks that drive the built ferrand share.
namespace Dap::Bench {

// A field of /proc/PID/status in megabytes, such as "VmHWM".
inline double StatusMegabytes(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stod(line.substr(field.size() + 1)) / 1024;
        }
    }
    return 0;
}

inline bool Succeeded(const std::optional<Dap::Test::DapClient::Json>& response)
{
    return response && response->value("success", false);
}

}  // namespace Dap::Bench

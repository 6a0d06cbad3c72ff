#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "common/Logger.h"

namespace Dap::Test {

// Lines of the process-wide log file that contain marker.
inline std::vector<std::string> LogLinesWith(const std::string& marker)
{
    std::ifstream in(Logger::GetInstance().CurrentFileName());
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);) {
        if (line.find(marker) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

}  // namespace Dap::Test

#pragma once

#include <fstream>
#include <string>

namespace Dap::Test {

// The line, counted from 1, of the first line of path that holds "// " + marker;
// 0 when none does. Debuggee lines are found this way, never hard-coded.
inline int FindMarkerLine(const std::string& path, const std::string& marker)
{
    std::ifstream source(path);
    std::string line;
    for (int number = 1; std::getline(source, line); ++number) {
        if (line.find("// " + marker) != std::string::npos) {
            return number;
        }
    }
    return 0;
}

}  // namespace Dap::Test

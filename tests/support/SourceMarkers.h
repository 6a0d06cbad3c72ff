#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/MarkerLine.h"

namespace Dap::Test {

// The marker's line, with a test failure when the source has no such marker.
inline int LineOfMarker(const std::string& path, const std::string& marker)
{
    const int line = FindMarkerLine(path, marker);
    if (line == 0) {
        ADD_FAILURE() << "no marker " << marker << " in " << path;
    }
    return line;
}

}  // namespace Dap::Test

#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace Dap::Test {

// A test debuggee as built with one standard library, as a test parameter.
struct DebuggeeBuild {
    const char* name;
    const char* program;
};

inline void PrintTo(const DebuggeeBuild& build, std::ostream* out)
{
    *out << build.name;
}

// The two builds of a debuggee, with libc++ and with libstdc++.
inline std::vector<DebuggeeBuild> BothLibraries(const char* libcxx, const char* libstdcxx)
{
    return {{"libcxx", libcxx}, {"libstdcxx", libstdcxx}};
}

// The parameterised test's name suffix: the library's name.
inline std::string BuildName(const testing::TestParamInfo<DebuggeeBuild>& info)
{
    return info.param.name;
}

}  // namespace Dap::Test

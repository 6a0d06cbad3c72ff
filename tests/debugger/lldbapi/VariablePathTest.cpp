// The texts read through a variable's children: a name followed by members, elements
// and members through pointers, behind any number of *; every other text is left to
// the evaluator, and so is a bare name, which is looked up as a variable.
#include <gtest/gtest.h>

#include "debugger/lldbapi/VariablePath.h"

namespace Dap::Test {
namespace {

struct PathCase {
    const char* text;
    // The path written back with its steps in brackets; nullptr: no path.
    const char* steps;
};

std::string Written(const VariablePath& path)
{
    std::string text = std::string(static_cast<size_t>(path.dereferences), '*') + path.variable;
    for (const VariablePath::Step& step : path.steps) {
        switch (step.kind) {
            case VariablePath::Step::MEMBER:
                text += " .(" + step.member + ")";
                break;
            case VariablePath::Step::POINTEE_MEMBER:
                text += " ->(" + step.member + ")";
                break;
            default:
                text += " [" + std::to_string(step.index) + "]";
        }
    }
    return text;
}

class VariablePathParseTest : public testing::TestWithParam<PathCase> {};

TEST_P(VariablePathParseTest, ReadsOnlyWholePaths)
{
    const std::optional<VariablePath> path = ParseVariablePath(GetParam().text);
    if (GetParam().steps == nullptr) {
        EXPECT_FALSE(path) << Written(*path);
    } else {
        EXPECT_EQ(path ? Written(*path) : "(none)", GetParam().steps);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, VariablePathParseTest,
    testing::Values(PathCase{"items[2].price", "items [2] .(price)"}, PathCase{"best->price", "best ->(price)"},
        PathCase{"*up", "*up"}, PathCase{"**pp", "**pp"}, PathCase{"*a.b", "*a .(b)"},
        PathCase{"this->_x[0][12]", "this ->(_x) [0] [12]"}, PathCase{"$0.a", "$0 .(a)"},
        PathCase{"v[4294967295]", "v [4294967295]"}, PathCase{"name", nullptr}, PathCase{"", nullptr},
        PathCase{"v[4294967296]", nullptr}, PathCase{"v[-1]", nullptr}, PathCase{"v[i]", nullptr},
        PathCase{"v[]", nullptr}, PathCase{"v[1", nullptr}, PathCase{"a.", nullptr}, PathCase{"a->", nullptr},
        PathCase{"a.1", nullptr}, PathCase{"(a).b", nullptr}, PathCase{"a .b", nullptr}, PathCase{"a.b()", nullptr},
        PathCase{"ns::a.b", nullptr}, PathCase{"&a.b", nullptr}, PathCase{"a - >b", nullptr},
        PathCase{"*", nullptr}, PathCase{"1[a]", nullptr}));

}  // namespace
}  // namespace Dap::Test

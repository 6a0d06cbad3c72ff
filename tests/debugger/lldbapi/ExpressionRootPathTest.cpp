// The path that the children of an evaluated expression are named from: names and
// chains of members stand as typed, anything else is bracketed, and an expression
// that changes the program when evaluated again names no children.
#include <gtest/gtest.h>

#include "debugger/lldbapi/ChildPaths.h"

namespace Dap::Test {
namespace {

struct RootCase {
    const char* expression;
    // nullptr: no path.
    const char* path;
};

class ExpressionRootPathTest : public testing::TestWithParam<RootCase> {};

TEST_P(ExpressionRootPathTest, NamesChildrenThroughTheWholeExpressionOrNotAtAll)
{
    const std::optional<std::string> path = ExpressionRootPath(GetParam().expression);
    if (GetParam().path == nullptr) {
        EXPECT_FALSE(path) << *path;
    } else {
        EXPECT_EQ(path.value_or("(none)"), GetParam().path);
    }
}

INSTANTIATE_TEST_SUITE_P(Expressions, ExpressionRootPathTest,
    testing::Values(RootCase{"rows", "rows"}, RootCase{"::placed", "::placed"}, RootCase{"ns::value", "ns::value"},
        RootCase{"this->items[2].b", "this->items[2].b"}, RootCase{"$0", "$0"}, RootCase{"&rows", "(&rows)"},
        RootCase{"*rowsPointer", "(*rowsPointer)"}, RootCase{"cells + 1", "(cells + 1)"},
        RootCase{"items[i]", "(items[i])"}, RootCase{"(Point*)p", "((Point*)p)"},
        RootCase{"a == b ? p : q", "(a == b ? p : q)"}, RootCase{"*(a <= b ? p : q)", "(*(a <= b ? p : q))"},
        RootCase{"s.name == \"x=1(\"", "(s.name == \"x=1(\")"}, RootCase{"p->x != 'a'", "(p->x != 'a')"},
        RootCase{"i++", nullptr}, RootCase{"*--p", nullptr}, RootCase{"x = 2", nullptr}, RootCase{"x += 2", nullptr},
        RootCase{"x <<= 2", nullptr}, RootCase{"Make()", nullptr}, RootCase{"p->Get (1)", nullptr},
        RootCase{"table[0](2)", nullptr}, RootCase{"Make<int>(2)", nullptr}, RootCase{"\"open", nullptr}));

}  // namespace
}  // namespace Dap::Test

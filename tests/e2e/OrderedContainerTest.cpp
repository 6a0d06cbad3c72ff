// A DAP client lists the maps, multimaps, sets and multisets of the tree debuggee
// through the built adapter, built with libc++ and with libstdc++: elements in order
// with their members, containers held by reference, by pointer, as a member and as
// elements, pages anywhere in a map of 100,000 strings, and assignments to the
// members of an element. The debuggee stops in Show; the containers live in the
// frame of its caller.
#include <string>
#include <vector>

#include "e2e/CallerFrameSession.h"
#include "support/DebuggeeBuild.h"

namespace Dap::Test {
namespace {

constexpr int LARGE_SIZE = 100000;
constexpr int ORDERED_PAGE = 100;
// All 100,000 children of the large map make an answer of tens of megabytes.
constexpr std::chrono::seconds ALL_CHILDREN_WAIT{300};

class OrderedContainerTest : public CallerFrameSession, public testing::WithParamInterface<DebuggeeBuild> {
protected:
    void SetUp() override { StopAtMarker(GetParam().program, DEBUGGEE_TREES_SOURCE, "BREAK trees"); }

    // The reference of the value reached from the Locals by names.
    int64_t ReferenceOf(const std::vector<std::string>& names)
    {
        int64_t reference = locals;
        for (const std::string& name : names) {
            reference = Child(reference, name).value("variablesReference", int64_t{0});
        }
        return reference;
    }

    // name=value, then, depth levels down, the children in braces.
    std::string Render(const Json& variable, int depth)
    {
        std::string text = variable.value("name", "") + "=" + variable.value("value", "");
        const int64_t reference = variable.value("variablesReference", int64_t{0});
        if (reference == 0 || depth == 0) {
            return text;
        }
        const std::vector<std::string> children = Rendered(Children(reference), depth - 1);
        std::string joined;
        for (const std::string& child : children) {
            joined += (joined.empty() ? "" : ",") + child;
        }
        return text + "{" + joined + "}";
    }

    std::vector<std::string> Rendered(const Json& variables, int depth)
    {
        std::vector<std::string> texts;
        for (const Json& variable : variables) {
            texts.push_back(Render(variable, depth));
        }
        return texts;
    }

    // Element index of the large map, with its members.
    static std::string Name(int index)
    {
        return "[" + std::to_string(index) + "]={...}{first=" + std::to_string(index) + ",second=\"name " +
            std::to_string(index) + "\"}";
    }
};

std::vector<std::string> Squares()
{
    std::vector<std::string> squares;
    for (int i = 0; i < 10; ++i) {
        squares.push_back("[" + std::to_string(i) + "]={...}{first=" + std::to_string(i) +
            ",second=" + std::to_string(i * i) + "}");
    }
    return squares;
}

TEST_P(OrderedContainerTest, ElementsComeInOrderWithTheirMembers)
{
    struct Row {
        std::vector<std::string> path;
        int depth;
        std::vector<std::string> elements;
    };
    const Row rows[] = {
        {{"squares"}, 1, Squares()},
        {{"squaresRef"}, 1, Squares()},
        {{"squaresPointer"}, 1, Squares()},
        {{"tags"}, 1,
            {"[0]={...}{first=1,second=\"a\"}", "[1]={...}{first=1,second=\"d\"}", "[2]={...}{first=2,second=\"b\"}",
                "[3]={...}{first=2,second=\"c\"}"}},
        {{"primes"}, 0, {"[0]=2", "[1]=3", "[2]=5", "[3]=7", "[4]=11"}},
        {{"dice"}, 0, {"[0]=1", "[1]=3", "[2]=6", "[3]=6"}},
        {{"words"}, 0, {"[0]=\"apple\"", "[1]=\"fig\"", "[2]=\"pear\""}},
        {{"points"}, 2, {"[0]={...}{first=1,second={...}{x=1,y=2}}", "[1]={...}{first=2,second={...}{x=3,y=4}}"}},
        {{"lists"}, 2, {"[0]={...}{first=1,second=size=2{[0]=1,[1]=2}}", "[1]={...}{first=2,second=size=0}"}},
        {{"single"}, 1, {"[0]={...}{first=1,second=1}"}},
        {{"holder", "inner"}, 0, {"[0]=10", "[1]=20", "[2]=30"}},
        {{"sets", "[0]"}, 0, {"[0]=1", "[1]=2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.back());
        const int64_t reference = ReferenceOf(row.path);
        ASSERT_NE(reference, 0);
        EXPECT_EQ(Rendered(Children(reference), row.depth), row.elements);
    }
    EXPECT_EQ(Render(Child(locals, "none"), 1), "none=size=0");
    EXPECT_EQ(Render(Child(ReferenceOf({"sets"}), "[1]"), 1), "[1]=size=0");
}

// LLDB's formatters walk from the first node for every child: a page far into the
// map took minutes, or never came.
TEST_P(OrderedContainerTest, PagesOfALargeMapAnswerAnywhere)
{
    const Json names = Child(locals, "names");
    EXPECT_EQ(names.value("value", ""), "size=" + std::to_string(LARGE_SIZE));
    const int64_t reference = names.value("variablesReference", int64_t{0});
    for (const int start : {0, LARGE_SIZE / 2, LARGE_SIZE - ORDERED_PAGE, 1}) {
        SCOPED_TRACE(start);
        const Json page = Children(reference, start, ORDERED_PAGE);
        ASSERT_EQ(page.size(), static_cast<size_t>(ORDERED_PAGE));
        EXPECT_EQ(Render(page.front(), 1), Name(start));
        EXPECT_EQ(Render(page.back(), 1), Name(start + ORDERED_PAGE - 1));
    }
    const int all = client.Request("variables", {{"variablesReference", reference}});
    const auto answer = client.WaitResponse(all, ALL_CHILDREN_WAIT);
    ASSERT_TRUE(answer && answer->value("success", false));
    const Json& children = (*answer)["body"]["variables"];
    ASSERT_EQ(children.size(), static_cast<size_t>(LARGE_SIZE));
    EXPECT_EQ(Render(children[LARGE_SIZE - 1], 1), Name(LARGE_SIZE - 1));
    EXPECT_EQ(Render(children[LARGE_SIZE / 3], 1), Name(LARGE_SIZE / 3));
}

// The elements are the debuggee's memory: a member set through them changes the
// container, as the next listing shows.
TEST_P(OrderedContainerTest, AMemberOfAnElementIsSetInTheDebuggee)
{
    const int64_t squares = ReferenceOf({"squares"});
    const int64_t third = Children(squares)[3].value("variablesReference", int64_t{0});
    const Json set = Body("setVariable", {{"variablesReference", third}, {"name", "second"}, {"value", "100"}});
    EXPECT_EQ(set.value("value", ""), "100");
    EXPECT_EQ(Render(Children(squares)[3], 1), "[3]={...}{first=3,second=100}");
}

INSTANTIATE_TEST_SUITE_P(Builds, OrderedContainerTest,
    testing::ValuesIn(BothLibraries(DEBUGGEE_TREES_LIBCXX, DEBUGGEE_TREES_LIBSTDCXX)), BuildName);

}  // namespace
}  // namespace Dap::Test

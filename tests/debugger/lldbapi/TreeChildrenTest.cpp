// Children of maps, multimaps, sets and multisets read from their trees, on libc++
// and libstdc++: each element and each of its members is shown as LLDB shows its own
// child; trees that do not check out list their raw members, and values that are no
// trees and containers shown without formatters are left to LLDB.
#include <algorithm>
#include <limits>

#include "debugger/lldbapi/NodeContainerFixture.h"
#include "debugger/lldbapi/OrderedTree.h"
#include "debugger/lldbapi/TreeChildren.h"

namespace Dap::Test {
namespace {

class TreeChildrenTest : public NodeContainerFixture {
protected:
    std::string StopMarker() const override { return "BREAK trees"; }
    const char* Source() const override { return DEBUGGEE_TREES_SOURCE; }

    // What the reader makes of the first count children of a container (all by
    // default), with stand-in makers.
    static std::optional<std::vector<Protocol::Variable>> ReadAll(lldb::SBValue container,
        uint32_t count = std::numeric_limits<uint32_t>::max())
    {
        const MakeVariable named = [](lldb::SBValue child) {
            Protocol::Variable variable;
            variable.name = child.GetName() != nullptr ? child.GetName() : "";
            return variable;
        };
        const MakeSiblingVariable sibling = [](const Protocol::Variable& pattern, lldb::SBValue, const std::string& name,
                                                lldb::addr_t) {
            Protocol::Variable variable = pattern;
            variable.name = name;
            return variable;
        };
        const uint32_t total = container.GetNumChildren();
        std::optional<OrderedTree> tree = OrderedTree::Read(container, total);
        if (!tree) {
            return std::nullopt;
        }
        return ReadTreeChildren(container, *tree, total, 0, std::min(total, count), named, sibling);
    }
};

TEST_P(TreeChildrenTest, ElementsAndTheirMembersAreShownAsLLDBShowsItsOwnChildren)
{
    const std::vector<std::vector<std::string>> paths = {{"squares"}, {"tags"}, {"primes"}, {"dice"}, {"words"},
        {"points"}, {"lists"}, {"single"}, {"squaresRef"}, {"squaresPointer"}, {"holder", "inner"}, {"sets", "[0]"}};
    for (const std::vector<std::string>& path : paths) {
        SCOPED_TRACE(path.back());
        const Protocol::Variable container = CallerLocal(path);
        lldb::SBValue value = ValueOf(container);
        ASSERT_TRUE(ReadAll(value)) << "the tree is not read";
        const std::vector<Protocol::Variable> elements = Variables(container.variablesReference)->variables;
        ASSERT_EQ(elements.size(), value.GetNumChildren());
        for (size_t index = 0; index < elements.size(); ++index) {
            lldb::SBValue element = value.GetChildAtIndex(static_cast<uint32_t>(index));
            ExpectShownAsLLDBShows(elements[index], element);
            if (elements[index].variablesReference == 0) {
                continue;
            }
            const std::vector<Protocol::Variable> members = Variables(elements[index].variablesReference)->variables;
            ASSERT_EQ(members.size(), element.GetNumChildren());
            for (size_t member = 0; member < members.size(); ++member) {
                ExpectShownAsLLDBShows(members[member], element.GetChildAtIndex(static_cast<uint32_t>(member)));
            }
        }
    }
}

// A header member whose value is replaced in the debuggee's memory: where it lies in
// each library's layout, and what it is set to.
struct Corruption {
    const char* what;
    const char* libstdcxx;
    const char* libcxx;
    // The new value is the root node's address, or else this number.
    bool root;
    uint64_t number = 0;
};

// Trees whose header does not agree with their nodes: the first or last node is the
// root, the root's parent is the root itself, the count is more than a tree of these
// spines can hold. LLDB's formatters would walk nodes that do not hold the count:
// their children are their raw members, and once the member is restored the tree is
// read again. (libc++ keeps no last node.)
TEST_P(TreeChildrenTest, ATreeWhoseHeaderDoesNotCheckOutListsItsRawMembers)
{
    const char* const root[] = {"._M_t._M_impl._M_header._M_parent", ".__tree_.__pair1_.__value_.__left_"};
    const Corruption corruptions[] = {
        {"first node", "._M_t._M_impl._M_header._M_left", ".__tree_.__begin_node_", true},
        {"last node", "._M_t._M_impl._M_header._M_right", nullptr, true},
        {"root's parent", "._M_t._M_impl._M_header._M_parent->_M_parent",
            ".__tree_.__pair1_.__value_.__left_->__parent_", true},
        {"count", "._M_t._M_impl._M_node_count", ".__tree_.__pair3_.__value_", false, uint64_t{1} << 20},
    };
    constexpr uint32_t LISTED = 4;
    const bool libstdcxx = Libstdcxx();
    lldb::SBProcess process = debugger->sbTarget.GetProcess();
    for (const Corruption& corruption : corruptions) {
        const char* path = libstdcxx ? corruption.libstdcxx : corruption.libcxx;
        if (path == nullptr) {
            continue;
        }
        SCOPED_TRACE(corruption.what);
        const Protocol::Variable squares = CallerLocal({"squares"});
        lldb::SBValue raw = ValueOf(squares).GetNonSyntheticValue();
        lldb::SBValue member = raw.GetValueForExpressionPath(path);
        const uint64_t rootNode = raw.GetValueForExpressionPath(root[libstdcxx ? 0 : 1]).GetValueAsUnsigned();
        ASSERT_TRUE(member.IsValid() && member.GetByteSize() == sizeof(uint64_t) && rootNode != 0);
        const uint64_t kept = member.GetValueAsUnsigned();
        const uint64_t written = corruption.root ? rootNode : corruption.number;
        lldb::SBError error;
        ASSERT_EQ(process.WriteMemory(member.GetLoadAddress(), &written, sizeof(written), error), sizeof(written));

        lldb::SBValue value = ValueOf(CallerLocal({"squares"}));
        EXPECT_FALSE(ReadAll(value, LISTED));
        auto listed = Variables(squares.variablesReference, 0, LISTED);
        EXPECT_TRUE(listed->success);
        lldb::SBValue members = value.GetNonSyntheticValue();
        EXPECT_EQ(listed->variables.size(), members.GetNumChildren());
        for (uint32_t index = 0; index < listed->variables.size(); ++index) {
            ExpectShownAsLLDBShows(listed->variables[index], members.GetChildAtIndex(index));
        }

        ASSERT_EQ(process.WriteMemory(member.GetLoadAddress(), &kept, sizeof(kept), error), sizeof(kept));
        EXPECT_TRUE(ReadAll(ValueOf(CallerLocal({"squares"}))));
    }
}

// Without the C++ formatters a map's children are its raw members; a vector and an
// empty set hold no tree to read.
TEST_P(TreeChildrenTest, ValuesWithoutATreeOfElementsAreLeftToLLDB)
{
    EXPECT_FALSE(ReadAll(ValueOf(CallerLocal({"sets"}))));
    lldb::SBValue empty = debugger->sbTarget.GetProcess().GetSelectedThread().GetFrameAtIndex(CALLER_FRAME)
                              .FindVariable("none");
    EXPECT_FALSE(ReadAll(empty));
    lldb::SBValue squares = ValueOf(CallerLocal({"squares"}));
    lldb::SBTypeCategory category = debugger->sbDebugger.GetCategory(lldb::eLanguageTypeC_plus_plus_14);
    category.SetEnabled(false);
    EXPECT_FALSE(ReadAll(squares));
    category.SetEnabled(true);
    EXPECT_TRUE(ReadAll(squares));
}

INSTANTIATE_TEST_SUITE_P(Builds, TreeChildrenTest,
    testing::ValuesIn(BothLibraries(DEBUGGEE_TREES_LIBCXX, DEBUGGEE_TREES_LIBSTDCXX)), BuildName);

}  // namespace
}  // namespace Dap::Test

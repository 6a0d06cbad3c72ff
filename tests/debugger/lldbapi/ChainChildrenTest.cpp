// Children of lists, forward lists and unordered containers read from their chains of
// nodes, on libc++ and libstdc++: every page, at the start, in the middle and at the
// end, shows each element and each of its members as LLDB shows its own child at that
// index (in LLDB's order, which for a hash table is its chain's). libstdc++'s lists,
// whose count LLDB's script finds by walking all nodes and caps at 256, are counted
// by their count member and page through all their elements; so are libstdc++'s hash
// tables, which LLDB's script shows empty. A chain whose count its nodes do not back
// lists its raw members until the count is restored.
#include <algorithm>
#include <set>

#include "debugger/lldbapi/DefaultCategoryEntry.h"
#include "debugger/lldbapi/NodeContainerFixture.h"

namespace Dap::Test {
namespace {

constexpr int64_t PAGE = 10;
// The most children LLDB shows of a forward list, and of a libstdc++ list.
constexpr uint32_t MOST_SHOWN = 256;

enum class Chain { LIST, FORWARD_LIST, HASH_TABLE };

struct ChainRow {
    std::vector<std::string> path;
    Chain chain;
    // How many elements the program put there.
    uint32_t size;
    // The elements are 0, 1, 2, ... in order.
    bool counting = false;
};

// The debuggee's containers, built with 1,000 elements for the long ones.
const ChainRow ROWS[] = {
    {{"linked"}, Chain::LIST, 1000, true},
    {{"single"}, Chain::FORWARD_LIST, 1000, true},
    {{"hashed"}, Chain::HASH_TABLE, 1000},
    {{"bag"}, Chain::HASH_TABLE, 1000},
    {{"hashedPairs"}, Chain::HASH_TABLE, 1000},
    {{"hashedBag"}, Chain::HASH_TABLE, 1000},
    {{"noneHashed"}, Chain::HASH_TABLE, 0},
    {{"pointers"}, Chain::LIST, 1000},
    {{"medium"}, Chain::LIST, 300, true},
    {{"mediumSingle"}, Chain::FORWARD_LIST, 300, true},
    {{"words"}, Chain::LIST, 3},
    {{"points"}, Chain::LIST, 3},
    {{"rows"}, Chain::LIST, 3},
    {{"notes"}, Chain::FORWARD_LIST, 3},
    {{"corners"}, Chain::FORWARD_LIST, 2},
    {{"labels"}, Chain::HASH_TABLE, 3},
    {{"places"}, Chain::HASH_TABLE, 2},
    {{"tags"}, Chain::HASH_TABLE, 3},
    {{"doubles"}, Chain::HASH_TABLE, 3},
    {{"letters"}, Chain::HASH_TABLE, 3},
    {{"linkedRef"}, Chain::LIST, 1000, true},
    {{"linkedPointer"}, Chain::LIST, 1000, true},
    {{"holder", "inner"}, Chain::LIST, 3},
    {{"lists", "[0]"}, Chain::LIST, 2},
};

class ChainChildrenTest : public NodeContainerFixture {
protected:
    std::string StopMarker() const override { return "BREAK chains"; }
    const char* Source() const override { return DEBUGGEE_CHAINS_SOURCE; }

    // The count the client is shown: LLDB shows at most 256 children of a forward list.
    static uint32_t Shown(const ChainRow& row)
    {
        return row.chain == Chain::FORWARD_LIST ? std::min(row.size, MOST_SHOWN) : row.size;
    }
};

TEST_P(ChainChildrenTest, EveryPageShowsTheElementsAsLLDBShowsItsOwnChildren)
{
    for (const ChainRow& row : ROWS) {
        SCOPED_TRACE(row.path.back());
        const Protocol::Variable container = CallerLocal(row.path);
        const uint32_t shown = Shown(row);
        // libc++'s summary of a pointer to a list starts with the pointer.
        const std::string summary = "size=" + std::to_string(shown);
        EXPECT_EQ(container.value.substr(container.value.size() - std::min(container.value.size(), summary.size())),
            summary);
        EXPECT_EQ(container.indexedVariables.value_or(0), shown);
        if (shown == 0) {
            EXPECT_EQ(container.variablesReference, 0);
            continue;
        }
        lldb::SBValue value = ValueOf(container);
        const uint32_t lldbShows = value.GetNumChildren();
        const std::set<int64_t> starts = {0, std::max<int64_t>(MOST_SHOWN - PAGE, 0), shown / 2,
            std::max<int64_t>(shown - PAGE, 0)};
        for (const int64_t start : starts) {
            SCOPED_TRACE(start);
            const std::vector<Protocol::Variable> page =
                Variables(container.variablesReference, start, PAGE)->variables;
            ASSERT_EQ(page.size(), std::min<size_t>(PAGE, shown - std::min<int64_t>(start, shown)));
            for (size_t at = 0; at < page.size(); ++at) {
                const auto index = static_cast<uint32_t>(start + static_cast<int64_t>(at));
                if (index < lldbShows) {
                    ExpectShownAsLLDBShowsDown(page[at], value.GetChildAtIndex(index), 1);
                } else {
                    EXPECT_EQ(page[at].name, "[" + std::to_string(index) + "]");
                }
                if (row.counting) {
                    EXPECT_EQ(page[at].value, std::to_string(index));
                }
            }
        }
    }
}

// The count member of a list or hash table, overwritten in the debuggee's memory with
// more than its nodes hold: a page far in lists its raw members, as does one at the
// start (its chain ends long before the count), and once the member is restored the
// elements are listed again.
TEST_P(ChainChildrenTest, AChainWhoseCountItsNodesDoNotBackListsItsRawMembers)
{
    struct CountMember {
        const char* local;
        const char* libstdcxx;
        const char* libcxx;
        int64_t size;
    };
    const CountMember rows[] = {
        {"medium", "._M_impl._M_node._M_size", ".__size_alloc_.__value_", 300},
        {"hashed", "._M_h._M_element_count", ".__table_.__p2_.__value_", 1000},
    };
    lldb::SBProcess process = debugger->sbTarget.GetProcess();
    for (const CountMember& row : rows) {
        SCOPED_TRACE(row.local);
        lldb::SBValue raw = ValueOf(CallerLocal({row.local})).GetNonSyntheticValue();
        lldb::SBValue member = raw.GetValueForExpressionPath(Libstdcxx() ? row.libstdcxx : row.libcxx);
        ASSERT_TRUE(member.IsValid() && member.GetByteSize() == sizeof(uint64_t));
        const uint64_t kept = member.GetValueAsUnsigned();
        const uint64_t written = uint64_t{1} << 20;
        lldb::SBError error;
        ASSERT_EQ(process.WriteMemory(member.GetLoadAddress(), &written, sizeof(written), error), sizeof(written));

        const Protocol::Variable corrupted = CallerLocal({row.local});
        EXPECT_EQ(corrupted.value, "size=1048576");
        lldb::SBValue members = ValueOf(corrupted).GetNonSyntheticValue();
        for (const int64_t start : {int64_t{0}, int64_t{200000}}) {
            const std::vector<Protocol::Variable> listed =
                Variables(corrupted.variablesReference, start, PAGE)->variables;
            ASSERT_EQ(listed.size(), start == 0 ? members.GetNumChildren() : 0U);
            for (uint32_t index = 0; index < listed.size(); ++index) {
                ExpectShownAsLLDBShows(listed[index], members.GetChildAtIndex(index));
            }
        }

        ASSERT_EQ(process.WriteMemory(member.GetLoadAddress(), &kept, sizeof(kept), error), sizeof(kept));
        const Protocol::Variable restored = CallerLocal({row.local});
        const std::vector<Protocol::Variable> page =
            Variables(restored.variablesReference, row.size - PAGE, PAGE)->variables;
        ASSERT_EQ(page.size(), static_cast<size_t>(PAGE));
        EXPECT_EQ(page.back().name, "[" + std::to_string(row.size - 1) + "]");
    }
}

// Elements that LLDB shows otherwise than the adapter makes them from their nodes (a
// summary that numbers every value it describes tells LLDB's own child from the
// element) are not asked of LLDB, whose formatter walks from the first node to each
// of them: the list's raw members are listed. LLDB is not asked about the elements
// of a libstdc++ list, which are made from their nodes.
TEST_P(ChainChildrenTest, ElementsThatLLDBShowsOtherwiseListTheRawMembers)
{
    const DefaultCategoryEntry numbered(debugger->sbDebugger, "Point",
        lldb::SBTypeSummary::CreateWithScriptCode(
            "lldb.described = getattr(lldb, 'described', 0) + 1; return str(lldb.described)"));
    const Protocol::Variable points = CallerLocal({"points"});
    const std::vector<Protocol::Variable> page = Variables(points.variablesReference, 0, 3)->variables;
    if (Libstdcxx()) {
        ASSERT_EQ(page.size(), 3U);
        EXPECT_EQ(page[2].name, "[2]");
        return;
    }
    lldb::SBValue members = ValueOf(points).GetNonSyntheticValue();
    ASSERT_EQ(page.size(), members.GetNumChildren());
    for (uint32_t index = 0; index < page.size(); ++index) {
        ExpectShownAsLLDBShows(page[index], members.GetChildAtIndex(index));
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ChainChildrenTest,
    testing::ValuesIn(BothLibraries(DEBUGGEE_CHAINS_LIBCXX, DEBUGGEE_CHAINS_LIBSTDCXX)), BuildName);

}  // namespace
}  // namespace Dap::Test

// How far a walk of a chain of nodes goes once the time of its answer has passed, on
// lists and hash tables of 400,000 elements built with libc++ and with libstdc++: a
// page whose walk stays within a quarter million nodes is found whatever the time (on
// a busy machine a genuine page of a container of 100,000 came back empty when its
// walk was cut at the deadline), and a longer walk still stops at the deadline.
#include "debugger/lldbapi/ContainerNodes.h"
#include "debugger/lldbapi/NodeContainerFixture.h"

namespace Dap::Test {
namespace {

constexpr uint64_t SIZE = 400000;
constexpr uint64_t WALK_PAGE = 100;

struct WalkRow {
    const char* local;
    uint64_t begin;
    // The page is found with its deadline passed.
    bool found;
    // The elements are 0, 1, 2, ... in order.
    bool counting;
};

// A walk goes 65,536 nodes past its page to see that the chain holds the count; a
// list's page nearer its end is walked from its last node.
const WalkRow WALK_ROWS[] = {
    {"hashed", 99900, true, false},
    {"hashedBag", 150000, true, false},
    {"linked", 150000, true, true},
    {"linked", 250000, true, true},
    {"hashed", SIZE - WALK_PAGE, false, false},
    {"bag", 300000, false, false},
};

class ChainWalkTest : public NodeContainerFixture {
protected:
    std::string StopMarker() const override { return "BREAK chains"; }
    const char* Source() const override { return DEBUGGEE_CHAINS_SOURCE; }
    std::vector<std::string> Arguments() const override { return {std::to_string(SIZE)}; }

    uint64_t ElementAt(lldb::addr_t address)
    {
        lldb::SBError error;
        const uint64_t element = debugger->sbTarget.GetProcess().ReadUnsignedFromMemory(address, sizeof(int), error);
        EXPECT_TRUE(error.Success()) << error.GetCString();
        return element;
    }
};

TEST_P(ChainWalkTest, APageWithinAQuarterMillionNodesIsFoundWhateverTheTime)
{
    for (const WalkRow& row : WALK_ROWS) {
        SCOPED_TRACE(std::string(row.local) + " at " + std::to_string(row.begin));
        const lldb::SBValue value = ValueOf(CallerLocal({row.local}));
        ContainerNodes nodes(value, SIZE, row.begin, row.begin + WALK_PAGE, std::chrono::steady_clock::now());
        ASSERT_TRUE(nodes.Known());
        ASSERT_EQ(nodes.Hold(), row.found);
        if (!row.found) {
            continue;
        }
        ASSERT_EQ(nodes.PageNodes().size(), WALK_PAGE);
        const std::optional<NodeChain::Slot> slot = nodes.Chain()->ElementSlot();
        ASSERT_TRUE(slot);
        for (uint64_t at = 0; row.counting && at < WALK_PAGE; ++at) {
            EXPECT_EQ(ElementAt(nodes.PageNodes()[at] + slot->offset), row.begin + at);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ChainWalkTest,
    testing::ValuesIn(BothLibraries(DEBUGGEE_CHAINS_LIBCXX, DEBUGGEE_CHAINS_LIBSTDCXX)), BuildName);

}  // namespace
}  // namespace Dap::Test

/*
 * Checks exception breakpoints set through the fixture. A table runs the debuggee once per filter
 * and expects a verified breakpoint whose id is both recorded and reported as hit, with the top
 * frame in the runtime function the case names. A second test shows that a request naming an
 * unknown filter fails without touching what an earlier request set, while an empty list deletes
 * it.
 */
#include "breakpoints/BreakpointFixture.h"

namespace Dap::Test {
namespace {

using Protocol::StoppedReason;

class ExceptionTest : public BreakpointFixture {};

struct FilterCase {
    const char* filter;
    const char* stopsIn;  // the C++ runtime function the debuggee stops in
};

// Each row runs as its own test, named after its filter by the lambda in the instantiation.
class ExceptionFilterTest : public ExceptionTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(ExceptionFilterTest, StopsWhereTheExceptionIsThrownOrCaught)
{
    Prepare();
    auto response = SetExceptionBreakpoints({GetParam().filter});
    ASSERT_TRUE(response && response->success);
    ASSERT_EQ(response->breakpoints.size(), 1u);
    EXPECT_TRUE(response->breakpoints[0].verified);
    EXPECT_EQ(RecordedExceptionBreakpoints(), std::set<int>{static_cast<int>(*response->breakpoints[0].id)});
    Run();
    auto stop = NextStop();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->body.reason, StoppedReason::BREAKPOINT);
    EXPECT_EQ(stop->body.hitBreakpointIds, std::vector<int64_t>{*response->breakpoints[0].id});
    EXPECT_STREQ(TopFrame().GetFunctionName(), GetParam().stopsIn);
}

INSTANTIATE_TEST_SUITE_P(Table, ExceptionFilterTest,
    testing::Values(FilterCase{"throw", "__cxa_throw"}, FilterCase{"catch", "__cxa_begin_catch"}),
    [](const auto& info) { return std::string(info.param.filter); });

TEST_F(ExceptionTest, UnknownFilterFailsAndKeepsTheEarlierBreakpoints)
{
    Prepare();
    auto first = SetExceptionBreakpoints({"catch", "throw"});
    ASSERT_TRUE(first);
    ASSERT_EQ(first->breakpoints.size(), 2u);
    // "finally" is a filter other than throw and catch, so the whole request is refused, yet it
    // still comes back as a response with success false.
    auto refused = SetExceptionBreakpoints({"throw", "finally"});
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success);
    EXPECT_EQ(refused->message, "ERROR: The filters have fields except throw and catch.");
    EXPECT_EQ(RecordedExceptionBreakpoints().size(), 2u);
    for (const Protocol::Breakpoint& kept : first->breakpoints) {
        EXPECT_TRUE(debugger->sbTarget.FindBreakpointByID(static_cast<lldb::break_id_t>(*kept.id)).IsValid());
    }
    auto cleared = SetExceptionBreakpoints({});
    ASSERT_TRUE(cleared && cleared->success);
    EXPECT_TRUE(cleared->breakpoints.empty());
    EXPECT_TRUE(RecordedExceptionBreakpoints().empty());
    EXPECT_FALSE(debugger->sbTarget.FindBreakpointByID(static_cast<lldb::break_id_t>(*first->breakpoints[0].id)).IsValid());
}

}  // namespace
}  // namespace Dap::Test

// A client sets data breakpoints through the built adapter on the lineless debuggee.
#include <string>

#include "e2e/StoppedSession.h"
#include "support/HardwareWatchpoints.h"

namespace Dap::Test {
namespace {

class DataBreakpointSessionTest : public StoppedSession {
protected:
    // Sets one data breakpoint on the value with the access type (none when empty); its entry.
    Json SetOn(const Json& info, const std::string& accessType)
    {
        Json entry = {{"dataId", info.value("dataId", "")}};
        if (!accessType.empty()) {
            entry["accessType"] = accessType;
        }
        const Json set = Body("setDataBreakpoints", {{"breakpoints", {entry}}});
        return set["breakpoints"].size() == 1 ? set["breakpoints"][0] : Json::object();
    }

    // What the watchpoint that LLDB lists watches ("type = " and its letters).
    std::string WatchType()
    {
        const std::string listed = Body("debugInConsole", {{"debugCommand", "watchpoint list"}}).value("output", "");
        const size_t type = listed.find("type = ");
        return type == std::string::npos ? listed : listed.substr(type, listed.find('\n', type) - type);
    }
};

// Clients leave "accessType" out (the protocol makes it optional) and expect a stop
// where the value is written, as a write data breakpoint stops.
TEST_F(DataBreakpointSessionTest, WithoutAnAccessTypeItStopsWhereTheValueIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(StopAt(DEBUGGEE_LINELESS, DEBUGGEE_LINELESS_SOURCE, {"BREAK switch"}));
    const int64_t squares = Child(locals, "squares").value("variablesReference", int64_t{0});
    const Json info = Body("dataBreakpointInfo", {{"variablesReference", squares}, {"name", "[2]"}});
    ASSERT_TRUE(SetOn(info, "write").value("verified", false));
    const std::string writes = WatchType();
    const Json breakpoint = SetOn(info, "");
    ASSERT_TRUE(breakpoint.value("verified", false)) << breakpoint.dump();
    EXPECT_EQ(WatchType(), writes);
    if (!MissingHardwareWatchpoints().empty()) {
        GTEST_SKIP() << MissingHardwareWatchpoints();
    }
    ASSERT_NO_FATAL_FAILURE(Resume("continue"));
    EXPECT_EQ(stop.value("reason", ""), "data breakpoint");
    EXPECT_EQ(stop.value("hitBreakpointIds", Json::array()), Json::array({breakpoint["id"]}));
    EXPECT_EQ(Follow({"squares", "[2]"}).value("value", ""), "18");
}

}  // namespace
}  // namespace Dap::Test

#include "breakpoints/BreakpointFixture.h"
#include "debugger/lldbapi/VariableReferenceStore.h"

#include <chrono>
#include <thread>

namespace Dap::Test {
namespace {

using Protocol::DataBreakpointAccessType;
using Protocol::StoppedReason;

class DataBreakpointTest : public BreakpointFixture {
protected:
    std::unique_ptr<Protocol::SetDataBreakpointsResponse> SetDataBreakpoints(
        const std::vector<Protocol::DataBreakpoint>& breakpoints)
    {
        auto request = std::make_unique<Protocol::SetDataBreakpointsRequest>();
        request->arguments.breakpoints = breakpoints;
        return Call<Protocol::SetDataBreakpointsResponse>(&LLDBApiDebugger::SetDataBreakpoints, std::move(request));
    }

    // Stops the debuggee where point.x is about to be written.
    void RunToAfterLoop()
    {
        Prepare();
        SetBreakpointsAt({"after loop"});
        Run();
        ASSERT_TRUE(NextStop());
        SetBreakpointsAt({});
    }

    // The debugger's record of data breakpoints once it equals expected, or as it is after 10 s.
    std::set<int> SettledDataBreakpoints(const std::set<int>& expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (true) {
            {
                std::lock_guard<std::mutex> lock(debugger->dataBreakpointMutex);
                if (debugger->dataBreakpoints == expected || std::chrono::steady_clock::now() > deadline) {
                    return debugger->dataBreakpoints;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // address/size in decimal, as dataBreakpointInfo answers it.
    std::string DataIdOf(const std::string& expression)
    {
        lldb::SBValue value = TopFrame().GetValueForVariablePath(expression.c_str());
        return std::to_string(value.GetLoadAddress()) + "/" + std::to_string(value.GetByteSize());
    }
};

// Whether this machine's hardware watchpoints fire at all (they do not in some virtual
// machines): a write watchpoint set with LLDB alone on the same debuggee.
bool HardwareWatchpointsFire()
{
    static const bool fire = [] {
        lldb::SBDebugger probe = lldb::SBDebugger::Create(false);
        probe.SetAsync(false);
        lldb::SBTarget target = probe.CreateTarget(DEBUGGEE_BREAKPOINTS);
        target.BreakpointCreateByLocation(DEBUGGEE_BREAKPOINTS_SOURCE,
            static_cast<uint32_t>(LineOf("after loop")));
        lldb::SBError error;
        lldb::SBLaunchInfo info(nullptr);
        lldb::SBProcess process = target.Launch(info, error);
        lldb::SBValue x = process.GetSelectedThread().GetFrameAtIndex(0).GetValueForVariablePath("point.x");
        target.WatchAddress(x.GetLoadAddress(), 4, false, true, error);
        process.Continue();
        const bool stopped = process.GetSelectedThread().GetStopReason() == lldb::eStopReasonWatchpoint;
        process.Kill();
        lldb::SBDebugger::Destroy(probe);
        return stopped;
    }();
    return fire;
}

TEST_F(DataBreakpointTest, WriteWatchpointStopsWhenTheValueChanges)
{
    RunToAfterLoop();
    auto response = SetDataBreakpoints({{.dataId = DataIdOf("point.x"), .accessType = DataBreakpointAccessType::WRITE}});
    ASSERT_TRUE(response && response->success);
    ASSERT_EQ(response->breakpoints.size(), 1u);
    ASSERT_TRUE(response->breakpoints[0].verified) << response->breakpoints[0].message.value_or("");
    lldb::SBWatchpoint watchpoint = debugger->sbTarget.GetWatchpointAtIndex(0);
    EXPECT_EQ(watchpoint.GetWatchSize(), 4u);
    EXPECT_TRUE(watchpoint.IsWatchingWrites());
    EXPECT_FALSE(watchpoint.IsWatchingReads());
    if (!HardwareWatchpointsFire()) {
        GTEST_SKIP() << "hardware watchpoints do not fire on this machine";
    }
    Continue();
    auto stop = NextStop();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->body.reason, StoppedReason::DATA_BREAKPOINT);
    EXPECT_EQ(stop->body.hitBreakpointIds, std::vector<int64_t>{*response->breakpoints[0].id});
    EXPECT_EQ(TopFrame().GetValueForVariablePath("point.x").GetValueAsSigned(), 30);
}

// A bad entry is answered as failed; the others of the request are still set.
TEST_F(DataBreakpointTest, EntriesThatCannotBeSetFailAlone)
{
    RunToAfterLoop();
    const std::string good = DataIdOf("total");
    const std::string tooLarge = DataIdOf("point.x");
    auto response = SetDataBreakpoints({{.dataId = ""}, {.dataId = "4096"}, {.dataId = good},
        {.dataId = good, .accessType = DataBreakpointAccessType::READ_WRITE}, {.dataId = tooLarge.substr(0, tooLarge.find('/')) + "/1000", .accessType = DataBreakpointAccessType::READ}});
    ASSERT_TRUE(response && response->success);
    ASSERT_EQ(response->breakpoints.size(), 5u);
    const std::pair<size_t, const char*> failures[] = {{0, "DataId is empty."}, {1, "DataId is invalid."},
        {2, "AccessType is empty."}};
    for (const auto& [index, message] : failures) {
        EXPECT_FALSE(response->breakpoints[index].verified);
        EXPECT_EQ(response->breakpoints[index].message, message);
    }
    EXPECT_TRUE(response->breakpoints[3].verified);
    EXPECT_FALSE(response->breakpoints[4].verified);
    EXPECT_FALSE(response->breakpoints[4].message.value_or("").empty());
    // LLDB adds and then removes a watchpoint for the entry it cannot set, and the event
    // listener follows both a moment after the answer.
    EXPECT_EQ(SettledDataBreakpoints(std::set<int>{static_cast<int>(*response->breakpoints[3].id)}),
        std::set<int>{static_cast<int>(*response->breakpoints[3].id)});
}

struct InfoCase {
    const char* name;
    const char* container;  // "" for the frame's locals
    const char* variable;
    const char* description;
    const char* valuePath;  // the same variable as LLDB names it
};

class DataBreakpointInfoTest : public DataBreakpointTest, public testing::WithParamInterface<InfoCase> {
protected:
    // A reference to the locals of the stopped frame and, under it, one to the children of a
    // local whose expression path is its name: what scopes and variables hand the client.
    int64_t ReferenceTo(const std::string& container)
    {
        VariableReferenceStore& store = debugger->variableReferences;
        const int64_t locals = store.GetChildReferenceId(0, "[Locals]");
        store.SetReference(locals, LOCALS, TopFrame());
        if (container.empty()) {
            return locals;
        }
        const int64_t children = store.GetChildReferenceId(locals, container);
        store.SetReference(children, CHILDREN, TopFrame().FindVariable(container.c_str()));
        store.SetExpressionPath(children, container);
        return children;
    }

    std::unique_ptr<Protocol::DataBreakpointInfoResponse> Info(const std::string& name,
        std::optional<int64_t> reference)
    {
        auto request = std::make_unique<Protocol::DataBreakpointInfoRequest>();
        request->arguments.name = name;
        request->arguments.variablesReference = reference;
        return Call<Protocol::DataBreakpointInfoResponse>(&LLDBApiDebugger::DataBreakpointInfo, std::move(request));
    }
};

TEST_P(DataBreakpointInfoTest, AnswersTheAddressSizeAndPathOfTheVariable)
{
    RunToAfterLoop();
    auto response = Info(GetParam().variable, ReferenceTo(GetParam().container));
    ASSERT_TRUE(response);
    ASSERT_TRUE(response->success) << response->message.value_or("");
    EXPECT_EQ(response->dataId, DataIdOf(GetParam().valuePath));
    EXPECT_EQ(response->description, GetParam().description);
    EXPECT_EQ(response->accessTypes, (std::vector<DataBreakpointAccessType>{DataBreakpointAccessType::READ,
                                         DataBreakpointAccessType::WRITE, DataBreakpointAccessType::READ_WRITE}));
}

INSTANTIATE_TEST_SUITE_P(Table, DataBreakpointInfoTest,
    testing::Values(InfoCase{"local", "", "total", "total", "total"},
        InfoCase{"structLocal", "", "point", "point", "point"},
        InfoCase{"member", "point", "x", "point.x", "point.x"},
        InfoCase{"element", "squares", "[2]", "squares[2]", "squares[2]"}),
    [](const auto& info) { return std::string(info.param.name); });

// Its answer is what setDataBreakpoints takes: the member gets a watchpoint of its own size.
TEST_F(DataBreakpointInfoTest, DataIdOfAMemberSetsAWatchpointOnIt)
{
    RunToAfterLoop();
    auto info = Info("y", ReferenceTo("point"));
    ASSERT_TRUE(info && info->success);
    auto response = SetDataBreakpoints({{.dataId = info->dataId, .accessType = DataBreakpointAccessType::WRITE}});
    ASSERT_TRUE(response && response->breakpoints[0].verified);
    lldb::SBWatchpoint watchpoint = debugger->sbTarget.GetWatchpointAtIndex(0);
    EXPECT_EQ(watchpoint.GetWatchAddress(), TopFrame().GetValueForVariablePath("point.y").GetLoadAddress());
    EXPECT_EQ(watchpoint.GetWatchSize(), 4u);
}

TEST_F(DataBreakpointInfoTest, UnknownVariableAndMissingFrameFail)
{
    Prepare();
    auto withoutProcess = Info("total", std::nullopt);
    ASSERT_TRUE(withoutProcess);
    EXPECT_FALSE(withoutProcess->success);
    EXPECT_EQ(withoutProcess->message, "The selected frame is invalid.");
    SetBreakpointsAt({"after loop"});
    Run();
    ASSERT_TRUE(NextStop());
    const std::pair<std::string, std::optional<int64_t>> unknown[] = {
        {"nothing", ReferenceTo("")}, {"z", ReferenceTo("point")}, {"", ReferenceTo("point")}, {"nothing", 999999}};
    for (const auto& [name, reference] : unknown) {
        auto response = Info(name, reference);
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->success) << name;
        EXPECT_EQ(response->message, "Variable not found.") << name;
    }
    auto byName = Info("total", std::nullopt);
    ASSERT_TRUE(byName && byName->success);
    EXPECT_EQ(byName->dataId, DataIdOf("total"));
}

TEST_F(DataBreakpointTest, EmptyRequestDeletesEveryWatchpointAlsoConsoleOnes)
{
    RunToAfterLoop();
    ASSERT_TRUE(debugger->ExecCommand("watchpoint set variable total"));
    ASSERT_EQ(debugger->sbTarget.GetNumWatchpoints(), 1u);
    auto response = SetDataBreakpoints({});
    ASSERT_TRUE(response && response->success);
    EXPECT_TRUE(response->breakpoints.empty());
    EXPECT_EQ(debugger->sbTarget.GetNumWatchpoints(), 0u);
}

}  // namespace
}  // namespace Dap::Test

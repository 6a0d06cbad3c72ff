#include "breakpoints/BreakpointFixture.h"
#include "debugger/lldbapi/VariableReferenceStore.h"
#include "support/HardwareWatchpoints.h"

#include <chrono>
#include <map>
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

    // The debugger's record of data breakpoints once it equals expected, or as it is after
    // a bound that guards against a record that never settles: it settles within
    // milliseconds, and seconds in the sanitizer build on a busy machine.
    std::set<int> SettledDataBreakpoints(const std::set<int>& expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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

    // size bytes from offset bytes into the variable.
    std::string DataIdAt(const std::string& expression, uint64_t offset, uint64_t size)
    {
        lldb::SBValue value = TopFrame().GetValueForVariablePath(expression.c_str());
        return std::to_string(value.GetLoadAddress() + offset) + "/" + std::to_string(size);
    }

    // The watchpoints LLDB holds, by id, as "address/size".
    std::map<int64_t, std::string> Watchpoints()
    {
        std::map<int64_t, std::string> watchpoints;
        for (uint32_t index = 0; index < debugger->sbTarget.GetNumWatchpoints(); ++index) {
            lldb::SBWatchpoint watchpoint = debugger->sbTarget.GetWatchpointAtIndex(index);
            watchpoints[watchpoint.GetID()] =
                std::to_string(watchpoint.GetWatchAddress()) + "/" + std::to_string(watchpoint.GetWatchSize());
        }
        return watchpoints;
    }

    // Where hardware watchpoints fire: the debuggee stops for the watchpoint once
    // point.x has been written.
    void ExpectStopAtTheWriteOfX(int64_t id)
    {
        Continue();
        auto stop = NextStop();
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->body.reason, StoppedReason::DATA_BREAKPOINT);
        EXPECT_EQ(stop->body.hitBreakpointIds, std::vector<int64_t>{id});
        EXPECT_EQ(TopFrame().GetValueForVariablePath("point.x").GetValueAsSigned(), 30);
    }
};

const char* const CAPACITY = "at most 32 bytes can be watched (4 hardware watchpoints of 8 bytes)";
const char* const NO_ADDRESS = "DataId does not hold a memory address.";
const char* const NO_SIZE = "DataId does not hold a size.";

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
    if (!MissingHardwareWatchpoints().empty()) {
        GTEST_SKIP() << MissingHardwareWatchpoints();
    }
    ExpectStopAtTheWriteOfX(*response->breakpoints[0].id);
}

// x86-64 hardware watches reads only together with writes: a read data breakpoint is
// set as LLDB sets it, and its answer says that it also stops on writes.
TEST_F(DataBreakpointTest, ReadWatchpointIsAnsweredAsAlsoStoppingOnWrites)
{
    RunToAfterLoop();
    auto response = SetDataBreakpoints({{.dataId = DataIdOf("point.x"), .accessType = DataBreakpointAccessType::READ},
        {.dataId = DataIdOf("point.y"), .accessType = DataBreakpointAccessType::WRITE},
        {.dataId = DataIdOf("total"), .accessType = DataBreakpointAccessType::READ_WRITE}});
    ASSERT_TRUE(response && response->success);
    ASSERT_EQ(response->breakpoints.size(), 3u);
    for (const Protocol::Breakpoint& breakpoint : response->breakpoints) {
        EXPECT_TRUE(breakpoint.verified) << breakpoint.message.value_or("");
    }
    lldb::SBWatchpoint read = debugger->sbTarget.FindWatchpointByID(static_cast<lldb::watch_id_t>(*response->breakpoints[0].id));
    EXPECT_TRUE(read.IsWatchingReads());
    EXPECT_TRUE(read.IsWatchingWrites());
    EXPECT_EQ(response->breakpoints[0].message,
        "The hardware cannot watch reads alone: this data breakpoint also stops when the value is written.");
    EXPECT_FALSE(response->breakpoints[1].message);
    EXPECT_FALSE(response->breakpoints[2].message);
}

TEST_F(DataBreakpointTest, ReadWatchpointStopsWhereTheValueIsWritten)
{
    if (!MissingHardwareWatchpoints().empty()) {
        GTEST_SKIP() << MissingHardwareWatchpoints();
    }
    RunToAfterLoop();
    auto response = SetDataBreakpoints({{.dataId = DataIdOf("point.x"), .accessType = DataBreakpointAccessType::READ}});
    ASSERT_TRUE(response && response->breakpoints.size() == 1u && response->breakpoints[0].verified);
    ExpectStopAtTheWriteOfX(*response->breakpoints[0].id);
}

// Four hardware watchpoints of 8 aligned bytes each: history (8-aligned, 64 bytes)
// can be watched for 32 bytes and no more. Larger sizes are refused before LLDB,
// which would spend memory on every byte before giving up.
TEST_F(DataBreakpointTest, EntriesLargerThanTheHardwareWatchesAreRefused)
{
    RunToAfterLoop();
    ASSERT_EQ(TopFrame().GetValueForVariablePath("history").GetLoadAddress() % 8, 0u);
    for (uint64_t size : {uint64_t{32}, uint64_t{33}, uint64_t{64}, uint64_t{16} << 20}) {
        SCOPED_TRACE(size);
        auto response = SetDataBreakpoints({{.dataId = DataIdAt("history", 0, size), .accessType = DataBreakpointAccessType::WRITE}});
        ASSERT_TRUE(response && response->breakpoints.size() == 1u);
        const Protocol::Breakpoint& result = response->breakpoints[0];
        if (size <= 32) {
            EXPECT_TRUE(result.verified) << result.message.value_or("");
            EXPECT_EQ(Watchpoints(), (std::map<int64_t, std::string>{{*result.id, DataIdAt("history", 0, size)}}));
            continue;
        }
        EXPECT_FALSE(result.verified);
        EXPECT_EQ(result.message, "Cannot watch " + std::to_string(size) + " bytes: " + CAPACITY + ".");
        EXPECT_TRUE(Watchpoints().empty());
    }
}

struct DataIdCase {
    const char* name;
    std::string address;  // "" for the address of total
    std::string size;
    const char* message;
};

// A dataId whose address is no 64-bit number, or none LLDB gives a variable (0, all
// bits set), or whose size is no positive number, is refused and nothing is watched.
TEST_F(DataBreakpointTest, DataIdsWithoutAnAddressOrASizeAreRefused)
{
    RunToAfterLoop();
    const DataIdCase cases[] = {{"zero", "0", "4", NO_ADDRESS}, {"invalid", "18446744073709551615", "4", NO_ADDRESS},
        {"beyond 64 bits", "18446744073709551616", "4", NO_ADDRESS}, {"negative", "-4096", "4", NO_ADDRESS},
        {"hexadecimal", "0x7ffe0000", "4", NO_ADDRESS}, {"trailing text", "4096x", "4", NO_ADDRESS},
        {"wrapping", "18446744073709551612", "8", NO_ADDRESS}, {"size zero", "", "0", NO_SIZE},
        {"size text", "", "four", NO_SIZE}, {"negative size", "", "-4", NO_SIZE}};
    const std::string total = DataIdOf("total");
    for (const DataIdCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string address = row.address.empty() ? total.substr(0, total.find('/')) : row.address;
        auto response = SetDataBreakpoints({{.dataId = address + "/" + row.size, .accessType = DataBreakpointAccessType::WRITE}});
        ASSERT_TRUE(response && response->breakpoints.size() == 1u);
        EXPECT_FALSE(response->breakpoints[0].verified);
        EXPECT_EQ(response->breakpoints[0].message, row.message);
        EXPECT_TRUE(Watchpoints().empty());
    }
}

struct OverlapCase {
    const char* name;
    uint64_t firstOffset;
    uint64_t firstSize;
    uint64_t secondOffset;
    uint64_t secondSize;
    DataBreakpointAccessType secondAccess;
    bool overlap;
};

// LLDB keeps one watchpoint where two of a request overlap: the later entry is
// answered unverified, never as a second "verified" for one watchpoint. Entries side
// by side within one 8-byte word are both set.
TEST_F(DataBreakpointTest, OverlappingEntriesOfOneRequestAreRefused)
{
    RunToAfterLoop();
    const OverlapCase cases[] = {{"same memory", 0, 4, 0, 4, DataBreakpointAccessType::WRITE, true},
        {"same address, other access", 0, 4, 0, 4, DataBreakpointAccessType::READ, true},
        {"same address, larger", 0, 4, 0, 8, DataBreakpointAccessType::WRITE, true},
        {"inside", 0, 8, 4, 4, DataBreakpointAccessType::WRITE, true},
        {"shifted", 0, 4, 2, 4, DataBreakpointAccessType::WRITE, true},
        {"one byte", 0, 4, 1, 1, DataBreakpointAccessType::WRITE, true},
        {"side by side", 0, 4, 4, 4, DataBreakpointAccessType::WRITE, false}};
    for (const OverlapCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string first = DataIdAt("history", row.firstOffset, row.firstSize);
        const std::string second = DataIdAt("history", row.secondOffset, row.secondSize);
        auto response = SetDataBreakpoints({{.dataId = first, .accessType = DataBreakpointAccessType::WRITE},
            {.dataId = second, .accessType = row.secondAccess}});
        ASSERT_TRUE(response && response->breakpoints.size() == 2u);
        const Protocol::Breakpoint& kept = response->breakpoints[0];
        const Protocol::Breakpoint& later = response->breakpoints[1];
        ASSERT_TRUE(kept.verified) << kept.message.value_or("");
        std::map<int64_t, std::string> expected = {{*kept.id, first}};
        if (row.overlap) {
            EXPECT_FALSE(later.verified);
            EXPECT_EQ(later.message, "Overlaps the memory of data breakpoint " + std::to_string(*kept.id) +
                    ", and one watchpoint cannot serve both.");
        } else {
            ASSERT_TRUE(later.verified) << later.message.value_or("");
            expected[*later.id] = second;
        }
        EXPECT_EQ(Watchpoints(), expected);
    }
}

// A bad entry is answered as failed; the others of the request are still set, one
// without an access type as a write data breakpoint.
TEST_F(DataBreakpointTest, EntriesThatCannotBeSetFailAlone)
{
    RunToAfterLoop();
    const std::string good = DataIdOf("total");
    const std::string tooLarge = DataIdOf("point.x");
    auto response = SetDataBreakpoints({{.dataId = ""}, {.dataId = "4096"}, {.dataId = DataIdOf("point.y")},
        {.dataId = good, .accessType = DataBreakpointAccessType::READ_WRITE}, {.dataId = tooLarge.substr(0, tooLarge.find('/')) + "/1000", .accessType = DataBreakpointAccessType::READ}});
    ASSERT_TRUE(response && response->success);
    ASSERT_EQ(response->breakpoints.size(), 5u);
    const std::pair<size_t, const char*> failures[] = {{0, "DataId is empty."}, {1, "DataId is invalid."}};
    for (const auto& [index, message] : failures) {
        EXPECT_FALSE(response->breakpoints[index].verified);
        EXPECT_EQ(response->breakpoints[index].message, message);
    }
    ASSERT_TRUE(response->breakpoints[2].verified) << response->breakpoints[2].message.value_or("");
    lldb::SBWatchpoint untyped =
        debugger->sbTarget.FindWatchpointByID(static_cast<lldb::watch_id_t>(*response->breakpoints[2].id));
    EXPECT_TRUE(untyped.IsWatchingWrites());
    EXPECT_FALSE(untyped.IsWatchingReads());
    EXPECT_TRUE(response->breakpoints[3].verified);
    EXPECT_FALSE(response->breakpoints[4].verified);
    EXPECT_FALSE(response->breakpoints[4].message.value_or("").empty());
    // LLDB adds and then removes a watchpoint for the entry it cannot set, and the event
    // listener follows both a moment after the answer.
    const std::set<int> set = {
        static_cast<int>(*response->breakpoints[2].id), static_cast<int>(*response->breakpoints[3].id)};
    EXPECT_EQ(SettledDataBreakpoints(set), set);
}

struct InfoCase {
    const char* name;
    const char* container;  // "" for the frame's locals, "[Statics]" for its statics
    const char* variable;
    const char* description;
    const char* valuePath;  // the same variable as LLDB names it; "" when it has no dataId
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
        if (container == "[Statics]") {
            const int64_t statics = store.GetChildReferenceId(0, container);
            store.SetReference(statics, STATICS, TopFrame());
            return statics;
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
    EXPECT_EQ(response->dataId, *GetParam().valuePath == '\0' ? "" : DataIdOf(GetParam().valuePath));
    EXPECT_EQ(response->description, GetParam().description);
    EXPECT_EQ(response->accessTypes, (std::vector<DataBreakpointAccessType>{DataBreakpointAccessType::READ,
                                         DataBreakpointAccessType::WRITE, DataBreakpointAccessType::READ_WRITE}));
}

INSTANTIATE_TEST_SUITE_P(Table, DataBreakpointInfoTest,
    testing::Values(InfoCase{"local", "", "total", "total", "total"},
        InfoCase{"structLocal", "", "point", "point", "point"},
        InfoCase{"member", "point", "x", "point.x", "point.x"},
        InfoCase{"element", "squares", "[2]", "squares[2]", "squares[2]"},
        InfoCase{"tooLarge", "", "history",
            "history is too large to watch: 64 bytes, at most 32 bytes can be watched (4 hardware watchpoints of 8 bytes).",
            ""},
        InfoCase{"noAddress", "[Statics]", "Point::dimensions",
            "Point::dimensions has no address in memory and cannot be watched.", ""}),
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

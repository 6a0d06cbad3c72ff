// Disassembled ranges served as sources: the cache of ranges, their texts, the
// stack frames that point at them and the source request that returns them.
#include <sstream>

#include "debugger/lldbapi/InspectionFixture.h"
#include "debugger/lldbapi/InstructionText.h"
#include "protocol/LifecycleRequests.h"

namespace Dap::Test {
namespace {

// Stops at the deep marker, so the stack holds frames of Depth and, below main, frames without
// line information.
class DisassembledRangeTest : public InspectionFixture {
protected:
    std::string StopMarker() const override { return "BREAK deep"; }

    void SetUp() override
    {
        InspectionFixture::SetUp();
        // A fresh manager per test, so source references start again at 1000; the tests rely on
        // that numbering.
        debugger->disassemblyManager = DisassemblyManager(debugger->sbTarget);
    }

    // Turns disassembly sources on; linesStartAt1 chooses how returned line numbers are counted.
    void UseDisassemblySources(bool linesStartAt1 = true)
    {
        DebuggerSettings settings = debugger->GetSettings();
        settings.disassemblySource = true;
        settings.linesStartAt1 = linesStartAt1;
        debugger->SetSettings(settings);
    }

    lldb::SBFrame Frame(uint32_t index)
    {
        return debugger->sbTarget.GetProcess().GetSelectedThread().GetFrameAtIndex(index);
    }

    std::unique_ptr<Protocol::SourceResponse> RequestSource(int64_t sourceReference)
    {
        auto request = std::make_unique<Protocol::SourceRequest>();
        request->arguments.sourceReference = sourceReference;
        return Call<Protocol::SourceResponse>(std::move(request));
    }

    // getline drops the final newline without adding an empty line, so "a\nb\n" gives two lines.
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(DisassembledRangeTest, AFunctionIsOneRangeFromItsSymbolStartToItsEnd)
{
    DisassemblyManager& manager = debugger->disassemblyManager;
    lldb::SBFrame frame = Frame(0);
    lldb::SBSymbol symbol = frame.GetSymbol();
    const uint64_t start = symbol.GetStartAddress().GetLoadAddress(debugger->sbTarget);
    const uint64_t end = symbol.GetEndAddress().GetLoadAddress(debugger->sbTarget);

    // The first range created gets reference 1000. It is labelled "@" plus the symbol name and
    // spans the symbol from its start up to its end.
    auto range = manager.GetDisassembledRange(frame.GetPC());
    ASSERT_TRUE(range);
    EXPECT_EQ(range->sourceReference, 1000);
    EXPECT_EQ(range->label, "@Depth(int)");
    EXPECT_EQ(range->startLoadAddress, start);
    EXPECT_EQ(range->endLoadAddress, end);
    EXPECT_EQ(*range->instructionAddresses.begin(), start);
    EXPECT_EQ(range->instructionAddresses.size(), range->instructions.GetSize());
    // Any address inside the range, up to end-1, returns the same range rather than creating
    // another.
    for (uint64_t address : {start, frame.GetPC(), end - 1}) {
        auto again = manager.GetDisassembledRange(address);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->sourceReference, 1000);
    }
    // FindDisassembledRange only looks up, so addresses just outside come back empty.
    // GetDisassembledRange at end then creates the next range, 1001.
    EXPECT_FALSE(manager.FindDisassembledRange(start - 1));
    EXPECT_FALSE(manager.FindDisassembledRange(end));
    auto next = manager.GetDisassembledRange(end);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->sourceReference, 1001);
    EXPECT_FALSE(manager.GetDisassembledRange(LLDB_INVALID_ADDRESS));
}

// Such a range ends at the start of its last instruction, which a later request
// makes the first of a new range.
TEST_F(DisassembledRangeTest, AnAddressWithoutSymbolGets33InstructionsFromItself)
{
    DisassemblyManager& manager = debugger->disassemblyManager;
    // The stack pointer addresses data, so it has no symbol.
    const uint64_t stack = Frame(0).GetSP();
    ASSERT_FALSE(lldb::SBAddress(stack, debugger->sbTarget).GetSymbol().IsValid());
    auto range = manager.GetDisassembledRange(stack);
    ASSERT_TRUE(range);
    const uint32_t count = range->instructions.GetSize();
    ASSERT_GT(count, 0U);
    EXPECT_LE(count, 33U);
    const uint64_t last = *range->instructionAddresses.rbegin();
    EXPECT_EQ(range->endLoadAddress, last);
    // The label runs from the requested address to the start of the last instruction, not its end.
    EXPECT_EQ(range->label, "@" + AddressText(stack) + ".." + AddressText(last));
    const std::vector<std::string> lines = Lines(range->GetText());
    // Two header lines come first, then one line per instruction.
    ASSERT_EQ(lines.size(), count + 2);
    EXPECT_EQ(lines[0], "; No Symbol Info");
    EXPECT_EQ(lines[1], "; Source location: unknown");
    EXPECT_EQ(lines[2].rfind(AddressText(stack) + ": ", 0), 0U);
    // Because the range ends where its last instruction starts, that address falls outside it and
    // starts range 1001.
    auto following = manager.GetDisassembledRange(last);
    ASSERT_TRUE(following);
    EXPECT_EQ(following->sourceReference, 1001);
    EXPECT_EQ(following->startLoadAddress, last);

    // An unreadable address still gets a range, with no instructions: its label starts and ends at
    // 0x10, and its text is the two headers alone.
    auto unreadable = manager.GetDisassembledRange(0x10);
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->label, "@0x0000000000000010..0x0000000000000010");
    EXPECT_EQ(unreadable->GetText(), "; No Symbol Info\n; Source location: unknown\n");
}

TEST_F(DisassembledRangeTest, TheTextHasTwoHeaderLinesThenOneLinePerInstruction)
{
    auto range = debugger->disassemblyManager.GetDisassembledRange(Frame(0).GetPC());
    ASSERT_TRUE(range);
    const std::vector<std::string> lines = Lines(range->GetText());
    ASSERT_EQ(lines.size(), range->instructionAddresses.size() + 2);
    EXPECT_EQ(lines[0].rfind("; ", 0), 0U);
    EXPECT_NE(lines[0].find("Depth"), std::string::npos);
    // The second header names the source line of the symbol's start address.
    const uint32_t line = Frame(0).GetSymbol().GetStartAddress().GetLineEntry().GetLine();
    EXPECT_EQ(lines[1], "; Source location: " + std::string(DEBUGGEE_INSPECTION_SOURCE) + ":" + std::to_string(line));
    size_t position = 2;
    for (uint64_t address : range->instructionAddresses) {
        EXPECT_EQ(lines[position++].rfind(AddressText(address) + ": ", 0), 0U);
    }
}

TEST_F(DisassembledRangeTest, FramesWithoutSourcePointAtTheirPcInARange)
{
    // Before disassembly sources are turned on, a frame has either no source or a source with a
    // path.
    auto plain = StackTrace();
    for (const Protocol::StackFrame& frame : plain->stackFrames) {
        EXPECT_TRUE(!frame.source || frame.source->path) << frame.name;
    }
    UseDisassemblySources();
    auto response = StackTrace();
    const auto& frames = response->stackFrames;
    size_t sourceless = 0;
    for (const Protocol::StackFrame& frame : frames) {
        ASSERT_TRUE(frame.source) << frame.name;
        if (frame.source->path) {
            EXPECT_FALSE(frame.source->sourceReference);
            continue;
        }
        ++sourceless;
        ASSERT_TRUE(frame.source->sourceReference && frame.source->name) << frame.name;
        EXPECT_EQ(frame.source->name->rfind("@", 0), 0U);
        auto source = RequestSource(*frame.source->sourceReference);
        ASSERT_TRUE(source->success);
        EXPECT_EQ(source->mimeType, "text/x-lldb.disassembly");
        const std::vector<std::string> lines = Lines(source->content);
        ASSERT_GE(frame.line, 3);
        ASSERT_LE(frame.line, static_cast<int64_t>(lines.size()));
        EXPECT_EQ(lines[frame.line - 1].rfind(*frame.instructionPointerReference + ": ", 0), 0U) << frame.name;
    }
    // main runs from libc, which has no line information here.
    ASSERT_GE(sourceless, 1U);
    // Each sourceless frame gets a new range, numbered from 1000 in frame order, so the bottom
    // frame's is 999 plus their count; two sourceless frames end at 1001.
    EXPECT_EQ(frames.back().source->sourceReference, 999 + static_cast<int64_t>(sourceless));

    // The same stop asked again reuses the ranges; lines follow the client's counting.
    UseDisassemblySources(false);
    // Asked again with zero-based lines, each frame keeps its reference and its line drops by one.
    auto again = StackTrace();
    ASSERT_EQ(again->stackFrames.size(), frames.size());
    for (size_t index = 0; index < frames.size(); ++index) {
        EXPECT_EQ(again->stackFrames[index].source->sourceReference, frames[index].source->sourceReference);
        EXPECT_EQ(again->stackFrames[index].line, frames[index].line - 1);
    }
    // The repeated trace created no range, so the next unused reference is still unknown.
    EXPECT_EQ(debugger->disassemblyManager.FindByReference(1000 + static_cast<int64_t>(sourceless)), nullptr);
}

TEST_F(DisassembledRangeTest, AnUnknownReferenceHasEmptyContent)
{
    // Creates only range 1000. The other references are unknown and still succeed, with empty
    // content and the same mime type.
    debugger->disassemblyManager.GetDisassembledRange(Frame(0).GetPC());
    for (int64_t reference : {0, 999, 1001, -1}) {
        auto source = RequestSource(reference);
        ASSERT_TRUE(source->success);
        EXPECT_EQ(source->content, "");
        EXPECT_EQ(source->mimeType, "text/x-lldb.disassembly");
    }
    EXPECT_NE(RequestSource(1000)->content, "");
}

}  // namespace
}  // namespace Dap::Test

// A client that asks for disassembly sources debugs the inspection debuggee
// through the built adapter: frames without a source file point into
// disassembled ranges, which the source request serves until a new launch.
#include "e2e/SessionFixture.h"
#include "support/SourceMarkers.h"

namespace Dap::Test {
namespace {

// Plays a client that asks for disassembly sources against the inspection debuggee. StopAtInspect
// starts the adapter, initializes with this client's adapterID, launches, sets a line breakpoint
// at the marker through the console and returns the thread of the first stop. Body sends a
// request, expects success and returns its body, and LineOfText cuts one line out of a served
// source. The tests then check frames that have no file, the disassembly the source request serves
// for them, its reset on a new launch, and disassembly around the pc and at unreadable memory.
class DisassembleTest : public SessionFixture {
protected:
    // Initializes as a Veltro client, launches the debuggee and waits at the marker; the stopped thread.
    int StopAtInspect()
    {
        StartAdapter();
        EXPECT_TRUE(Initialize({{"adapterID", "Veltro-debug"}}).value("success", false));
        Launch();
        const std::string command = "breakpoint set --file inspection.cpp --line " +
            std::to_string(LineOfMarker(DEBUGGEE_INSPECTION_SOURCE, "BREAK inspect"));
        // The breakpoint goes in through the console before configurationDone, so the first stop
        // reported is the one at the marker.
        Body("debugInConsole", {{"debugCommand", command}});
        EXPECT_TRUE(client.Call("configurationDone"));
        auto stopped = NextStop();
        return stopped ? (*stopped)["body"].value("threadId", 0) : 0;
    }

    void Launch()
    {
        auto launch = client.Call("launch", {{"program", DEBUGGEE_INSPECTION}, {"cwd", dir.Path()}});
        EXPECT_TRUE(launch && launch->value("success", false));
    }

    Json Body(const std::string& command, const Json& arguments)
    {
        auto response = client.Call(command, arguments);
        EXPECT_TRUE(response && response->value("success", false)) << command << ": " << (response ? response->dump() : "none");
        // A missing or failed body gives a null Json, so callers that index into it read nothing
        // instead of throwing.
        return response && response->contains("body") ? (*response)["body"] : Json();
    }

    static std::string LineOfText(const std::string& text, int64_t line)
    {
        size_t start = 0;
        for (int64_t number = 1; number < line && start != std::string::npos; ++number) {
            start = text.find('\n', start);
            start = start == std::string::npos ? start : start + 1;
        }
        return start == std::string::npos ? "" : text.substr(start, text.find('\n', start) - start);
    }
};

TEST_F(DisassembleTest, FramesWithoutSourceAreServedAsDisassemblyUntilTheNextLaunch)
{
    const int thread = StopAtInspect();
    ASSERT_NE(thread, 0);
    const Json frames = Body("stackTrace", {{"threadId", thread}})["stackFrames"];
    ASSERT_GE(frames.size(), 3U);
    EXPECT_EQ(frames[0]["source"].value("path", ""), DEBUGGEE_INSPECTION_SOURCE);
    const Json bottom = frames.back();
    ASSERT_TRUE(bottom.contains("source")) << bottom.dump();
    EXPECT_FALSE(bottom["source"].contains("path"));
    // rfind from position 0 returns 0 only when the name starts with "@".
    EXPECT_EQ(bottom["source"].value("name", "").rfind("@", 0), 0U);
    const int64_t reference = bottom["source"].value("sourceReference", int64_t{0});
    EXPECT_GE(reference, 1000);

    const Json source = Body("source", {{"sourceReference", reference}});
    EXPECT_EQ(source.value("mimeType", ""), "text/x-lldb.disassembly");
    const std::string content = source.value("content", "");
    EXPECT_EQ(LineOfText(content, 2), "; Source location: unknown");
    // The frame's line inside the disassembly must begin with its pc and ": ", so the client's
    // line and the instruction pointer agree.
    EXPECT_EQ(LineOfText(content, bottom.value("line", 0)).rfind(bottom.value("instructionPointerReference", "") + ": ", 0), 0U);
    // An unknown reference is not refused: it succeeds with empty content and the disassembly mime
    // type.
    const Json unknown = Body("source", {{"sourceReference", 4242}});
    EXPECT_EQ(unknown.value("content", "?"), "");
    EXPECT_EQ(unknown.value("mimeType", ""), "text/x-lldb.disassembly");

    // A new launch starts an empty cache: the old reference names nothing now.
    Launch();
    EXPECT_EQ(Body("source", {{"sourceReference", reference}}).value("content", "?"), "");
}

TEST_F(DisassembleTest, DisassembleAroundThePcAndAtUnreadableMemory)
{
    const int thread = StopAtInspect();
    ASSERT_NE(thread, 0);
    const Json top = Body("stackTrace", {{"threadId", thread}, {"levels", 1}})["stackFrames"][0];
    const std::string pc = top.value("instructionPointerReference", "");
    const Json instructions =
        Body("disassemble", {{"memoryReference", pc}, {"instructionOffset", -3}, {"instructionCount", 6}})["instructions"];
    ASSERT_EQ(instructions.size(), 6U);
    EXPECT_EQ(instructions[3].value("address", ""), pc);
    EXPECT_EQ(instructions[3].value("line", 0), LineOfMarker(DEBUGGEE_INSPECTION_SOURCE, "BREAK inspect"));
    EXPECT_EQ(instructions[0]["location"].value("path", ""), DEBUGGEE_INSPECTION_SOURCE);
    for (const Json& instruction : instructions) {
        EXPECT_TRUE(instruction.contains("instructionBytes") && instruction.contains("instruction")) << instruction.dump();
    }

    // Unreadable memory still gives a successful answer with no instructions, and the log names
    // the full 16-digit address.
    const Json unreadable = Body("disassemble", {{"memoryReference", "0x10"}, {"instructionCount", 5}});
    EXPECT_TRUE(unreadable["instructions"].empty());
    EXPECT_NE(LogText().find("Maybe bad byte: 0x0000000000000010"), std::string::npos);
    // "0x" has no digits, so it is refused as a memory reference rather than read.
    auto refused = client.Call("disassemble", {{"memoryReference", "0x"}, {"instructionCount", 5}});
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->value("success", true));
    EXPECT_EQ(refused->value("message", ""), "ERROR: Invalid memory reference.");
}

}  // namespace
}  // namespace Dap::Test

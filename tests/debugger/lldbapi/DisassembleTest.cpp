// The disassemble request on the stopped inspection debuggee: windows around the
// pc, the layout of each instruction, reference forms and bytes LLDB cannot decode.
#include <regex>

#include "debugger/lldbapi/InspectionFixture.h"
#include "debugger/lldbapi/InstructionText.h"

namespace Dap::Test {
namespace {

using Protocol::DisassembledInstruction;

// Runs on the inspection debuggee stopped at its marker; the helpers measure windows from the pc
// of the selected thread's top frame.
class DisassembleTest : public InspectionFixture {
protected:
    uint64_t Pc() { return debugger->sbTarget.GetProcess().GetSelectedThread().GetFrameAtIndex(0).GetPC(); }

    // A nullopt instructionOffset or offset leaves that field unset in the request, so the tests
    // can cover requests both with and without them.
    std::unique_ptr<Protocol::DisassembleResponse> Disassemble(const std::string& reference,
        std::optional<int64_t> instructionOffset, int64_t count, std::optional<int64_t> offset = std::nullopt)
    {
        auto request = std::make_unique<Protocol::DisassembleRequest>();
        request->arguments.memoryReference = reference;
        request->arguments.instructionOffset = instructionOffset;
        request->arguments.instructionCount = count;
        request->arguments.offset = offset;
        return Call<Protocol::DisassembleResponse>(std::move(request));
    }

    std::vector<DisassembledInstruction> Around(int64_t instructionOffset, int64_t count)
    {
        auto response = Disassemble(AddressText(Pc()), instructionOffset, count);
        EXPECT_TRUE(response->success);
        return response->instructions;
    }

    static uint64_t AddressOf(const DisassembledInstruction& instruction)
    {
        // Base 16 lets stoull accept the leading 0x, so "0x0000000000401000" parses to 0x401000.
        return std::stoull(instruction.address, nullptr, 16);
    }

    static uint64_t EndOf(const DisassembledInstruction& instruction)
    {
        // The byte text is two hex digits per byte with single spaces between them, so n bytes
        // take 3n-1 characters and (size+1)/3 gives n; "90 c3" is 5 characters, 2 bytes.
        // instructionBytes must be set.
        return AddressOf(instruction) + (instruction.instructionBytes->size() + 1) / 3;
    }

    // Each instruction starts where the one before it ends.
    static void ExpectConsecutive(const std::vector<DisassembledInstruction>& instructions)
    {
        for (size_t index = 1; index < instructions.size(); ++index) {
            EXPECT_EQ(AddressOf(instructions[index]), EndOf(instructions[index - 1])) << index;
        }
    }

    void WriteCode(uint64_t address, const std::vector<uint8_t>& bytes)
    {
        lldb::SBError error;
        debugger->sbTarget.GetProcess().WriteMemory(address, bytes.data(), bytes.size(), error);
        ASSERT_TRUE(error.Success()) << error.GetCString();
    }
};

TEST_F(DisassembleTest, WindowsAroundThePcPlaceTheReferenceWhereTheOffsetSays)
{
    const uint64_t pc = Pc();
    // 220 covers the furthest forward window below: offset 20 with count 200 reads ahead[20]
    // through ahead[219].
    const std::vector<DisassembledInstruction> ahead = Around(0, 220);
    ASSERT_EQ(ahead.size(), 220U);
    EXPECT_EQ(AddressOf(ahead[0]), pc);
    ExpectConsecutive(ahead);
    struct Window {
        int64_t instructionOffset;
        int64_t count;
        size_t before;   // instructions ending at the pc
        size_t forward;  // instructions from the pc on
    };
    // before is how many returned instructions lie behind the pc and forward how many follow it. A
    // window lying wholly behind the pc is widened to end at it, so -10 with count 3 yields 10
    // instructions. Offset 4 with count 6 takes ahead[4..9], and a negative count yields nothing.
    const Window windows[] = {
        {0, 0, 0, 0},
        {0, 1, 0, 1},
        {0, 200, 0, 200},
        {-1, 1, 1, 0},
        {-5, 5, 5, 0},
        {-5, 12, 5, 7},
        {-10, 3, 10, 0},
        {-30, 200, 30, 170},
        {4, 6, 0, 6},
        {20, 200, 0, 200},
        {0, -3, 0, 0},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(std::to_string(window.instructionOffset) + " " + std::to_string(window.count));
        const std::vector<DisassembledInstruction> got = Around(window.instructionOffset, window.count);
        ASSERT_EQ(got.size(), window.before + window.forward);
        ExpectConsecutive(got);
        if (window.before > 0) {
            // The last instruction behind the pc must end exactly at it, so backward decoding has
            // landed on the pc's own instruction boundary.
            EXPECT_EQ(EndOf(got[window.before - 1]), pc);
        }
        // A positive offset makes the forward part start at ahead[offset]; a negative one starts
        // it at ahead[0], the pc itself.
        const auto skip = static_cast<size_t>(std::max<int64_t>(window.instructionOffset, 0));
        for (size_t index = 0; index < window.forward; ++index) {
            EXPECT_EQ(got[window.before + index].address, ahead[skip + index].address) << index;
        }
    }
}

TEST_F(DisassembleTest, ReferenceFormsAndRefusals)
{
    const uint64_t pc = Pc();
    // The hex digits without their 0x, to show that a bare reference is read as hexadecimal.
    const std::string digits = AddressText(pc).substr(2);
    struct Form {
        std::string reference;
        std::optional<int64_t> offset;
    };
    // offset is a byte offset added to the reference: pc-16 with +16 and pc+8 with -8 both land on
    // the pc, as do the two plain forms.
    const Form forms[] = {{"0x" + digits, std::nullopt}, {digits, std::nullopt}, {AddressText(pc - 16), 16},
        {AddressText(pc + 8), -8}};
    for (const Form& form : forms) {
        auto response = Disassemble(form.reference, std::nullopt, 2, form.offset);
        ASSERT_TRUE(response->success) << form.reference;
        ASSERT_EQ(response->instructions.size(), 2U);
        EXPECT_EQ(AddressOf(response->instructions[0]), pc) << form.reference;
    }
    struct Refusal {
        std::string reference;
        int64_t instructionOffset;
        int64_t count;
        std::string message;
    };
    // 17 hex digits do not fit in 64 bits. A count of 2^31 is refused, and so is an offset of
    // -2^40, both with the instruction-count message.
    const Refusal refusals[] = {
        {"", 0, 1, "ERROR: Invalid memory reference."},
        {"0x", 0, 1, "ERROR: Invalid memory reference."},
        {"pc", 0, 1, "ERROR: Invalid memory reference."},
        {"0x12345678901234567", 0, 1, "ERROR: Invalid memory reference."},
        {digits, 0, int64_t{1} << 31, "ERROR: Invalid instruction count."},
        {digits, -(int64_t{1} << 40), 1, "ERROR: Invalid instruction count."},
    };
    for (const Refusal& refusal : refusals) {
        auto response = Disassemble(refusal.reference, refusal.instructionOffset, refusal.count);
        EXPECT_FALSE(response->success) << refusal.reference;
        EXPECT_EQ(response->message, refusal.message);
        EXPECT_TRUE(response->instructions.empty());
    }
}

TEST_F(DisassembleTest, ColumnsBytesLocationAndSymbolOfEachInstruction)
{
    const std::vector<DisassembledInstruction> got = Around(-40, 80);
    ASSERT_EQ(got.size(), 80U);
    const std::regex bytes("[0-9a-f]{2}( [0-9a-f]{2})*");
    const std::regex address("0x[0-9a-f]{16}");
    size_t withComment = 0;
    std::vector<std::string> symbols;
    for (const DisassembledInstruction& instruction : got) {
        SCOPED_TRACE(instruction.address + " " + instruction.instruction);
        EXPECT_TRUE(std::regex_match(instruction.address, address));
        ASSERT_TRUE(instruction.instructionBytes);
        EXPECT_TRUE(std::regex_match(*instruction.instructionBytes, bytes));
        const std::string& text = instruction.instruction;
        // The mnemonic is padded to 7 columns, so even an instruction with no operands, such as a
        // padded ret, takes at least 7 characters.
        ASSERT_GE(text.size(), 7U);
        const size_t mnemonicEnd = text.find(' ');
        const size_t comment = text.find("; ");
        if (comment != std::string::npos) {
            ++withComment;
            // A comment may only start after the 7-column mnemonic, one space and a 28-column
            // operand field: at column 36 or later.
            EXPECT_GE(comment, 7U + 1 + 28);
        } else if (text.size() > 7) {
            EXPECT_NE(text.back(), ' ');
            // Operands start at column 8 after a short mnemonic ("mov" ends at 3, operands at 8).
            // After a mnemonic of 8 or more letters they start one space past it. Text that is
            // only a padded mnemonic is skipped.
            EXPECT_EQ(text.find_first_not_of(' ', mnemonicEnd), std::max<size_t>(mnemonicEnd + 1, 8));
        }
        EXPECT_FALSE(instruction.endLine || instruction.endColumn);
        if (instruction.symbol) {
            symbols.push_back(*instruction.symbol);
        }
    }
    EXPECT_GT(withComment, 0U);
    // The window runs from the end of Depth or Twice into Inspect: each symbol once, where it starts.
    ASSERT_GE(symbols.size(), 2U);
    for (size_t index = 1; index < symbols.size(); ++index) {
        EXPECT_NE(symbols[index], symbols[index - 1]);
    }
    // A symbol is named on the window's first instruction and again only where a new one starts.
    EXPECT_TRUE(got[0].symbol);
    EXPECT_EQ(symbols.back(), "Inspect(int)");
    // Only the first instruction carries the source location; later ones leave it out.
    ASSERT_TRUE(got[0].location);
    EXPECT_EQ(got[0].location->path, DEBUGGEE_INSPECTION_SOURCE);
    for (size_t index = 1; index < got.size(); ++index) {
        EXPECT_FALSE(got[index].location) << index;
    }
    // Index 40 is the pc, since the window starts 40 instructions before it.
    EXPECT_EQ(got[40].line, LineOf("BREAK inspect"));

    DebuggerSettings settings = debugger->GetSettings();
    // With zero-based lines every line comes back one lower, while columns stay the same.
    settings.linesStartAt1 = false;
    debugger->SetSettings(settings);
    const std::vector<DisassembledInstruction> fromZero = Around(-40, 80);
    ASSERT_EQ(fromZero.size(), got.size());
    for (size_t index = 0; index < got.size(); ++index) {
        ASSERT_EQ(fromZero[index].line.has_value(), got[index].line.has_value());
        if (got[index].line) {
            EXPECT_EQ(*fromZero[index].line, *got[index].line - 1);
            EXPECT_EQ(fromZero[index].column, got[index].column);
        }
    }
}

// Bytes that no instruction starts with are skipped one by one, up to a bound.
TEST_F(DisassembleTest, UndecodableBytesAreSkippedUpToABound)
{
    // Writing at the fourth instruction after the pc leaves the instruction at the pc intact.
    const uint64_t code = AddressOf(Around(0, 4)[3]);
    struct Case {
        size_t badBytes;
        size_t expected;
    };
    // Up to 64 undecodable bytes are skipped, and nop, nop, ret are decoded after them. With 65 or
    // more the answer holds no instructions.
    for (const Case& test : {Case{1, 3}, Case{3, 3}, Case{64, 3}, Case{65, 0}, Case{100, 0}}) {
        SCOPED_TRACE(test.badBytes);
        std::vector<uint8_t> bytes(test.badBytes, 0x06);  // push es: not an x86-64 instruction
        bytes.insert(bytes.end(), {0x90, 0x90, 0xc3});
        WriteCode(code, bytes);
        auto response = Disassemble(AddressText(code), 0, 3);
        ASSERT_TRUE(response->success);
        ASSERT_EQ(response->instructions.size(), test.expected);
        if (test.expected > 0) {
            EXPECT_EQ(AddressOf(response->instructions[0]), code + test.badBytes);
            // rfind from position 0 is a prefix test: the third instruction must begin with ret.
            EXPECT_EQ(response->instructions[2].instruction.rfind("ret", 0), 0U);
        }
    }
}

TEST_F(DisassembleTest, UnreadableMemoryIsAnsweredWithNoInstructions)
{
    // For each unreadable address, windows at the reference, behind it and ahead of it all succeed
    // with an empty list.
    for (const char* reference : {"0x8", "0xffffffffffff0000"}) {
        for (int64_t instructionOffset : {0, -5, 5}) {
            auto response = Disassemble(reference, instructionOffset, 10);
            ASSERT_TRUE(response->success) << reference;
            EXPECT_TRUE(response->instructions.empty()) << reference;
        }
    }
}

}  // namespace
}  // namespace Dap::Test

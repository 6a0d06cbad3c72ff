// readMemory, writeMemory, debugInConsole and setExecutionPoint on the inspection debuggee.
#include <fstream>
#include <cstring>
#include <sstream>

#include "common/CommonUtils.h"
#include "debugger/lldbapi/InspectionFixture.h"

namespace Dap::Test {
namespace {

// Adds request helpers for readMemory, writeMemory, debugInConsole and setExecutionPoint to the
// inspection fixture and tests each on the debuggee stopped at its first marker line. Addresses
// come from evaluating the address of an expression and taking the memory reference of the answer.
// Write helpers base64-encode raw bytes before sending them, and reads are decoded back into
// bytes. EndOfMapping reads the debuggee's mappings from /proc to find an address right before
// unmapped memory, so reads and writes can be made to run off readable memory.
class InspectionMemoryTest : public InspectionFixture {
protected:
    std::unique_ptr<Protocol::ReadMemoryResponse> Read(const std::string& reference, int64_t count,
        std::optional<int64_t> offset = std::nullopt)
    {
        auto request = std::make_unique<Protocol::ReadMemoryRequest>();
        request->arguments.memoryReference = reference;
        request->arguments.count = count;
        request->arguments.offset = offset;
        return Call<Protocol::ReadMemoryResponse>(std::move(request));
    }

    std::unique_ptr<Protocol::WriteMemoryResponse> Write(const std::string& reference, const std::string& bytes,
        std::optional<bool> allowPartial = std::nullopt, std::optional<int64_t> offset = std::nullopt)
    {
        auto request = std::make_unique<Protocol::WriteMemoryRequest>();
        request->arguments.memoryReference = reference;
        // The request carries its bytes base64-encoded, so any binary data fits into the text
        // field.
        request->arguments.data = CommonUtils::Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()));
        request->arguments.allowPartial = allowPartial;
        request->arguments.offset = offset;
        return Call<Protocol::WriteMemoryResponse>(std::move(request));
    }

    std::unique_ptr<Protocol::DebugInConsoleResponse> Console(const std::string& command)
    {
        auto request = std::make_unique<Protocol::DebugInConsoleRequest>();
        request->arguments.debugCommand = command;
        return Call<Protocol::DebugInConsoleResponse>(std::move(request));
    }

    std::unique_ptr<Protocol::SetExecutionPointResponse> Jump(std::optional<std::string> sourcePath,
        std::optional<int64_t> line, std::optional<std::string> instructionReference = std::nullopt)
    {
        auto request = std::make_unique<Protocol::SetExecutionPointRequest>();
        request->arguments.sourcePath = std::move(sourcePath);
        request->arguments.line = line;
        request->arguments.instructionReference = std::move(instructionReference);
        return Call<Protocol::SetExecutionPointResponse>(std::move(request));
    }

    std::string AddressOf(const std::string& expression)
    {
        // The memory reference of the address-of expression is the address of the expression
        // itself.
        auto response = Evaluate("&" + expression);
        EXPECT_TRUE(response->success) << expression;
        return response->memoryReference.value_or("");
    }

    // The end of a mapping of the debuggee that no other mapping follows.
    uint64_t EndOfMapping()
    {
        const uint64_t pid = debugger->sbTarget.GetProcess().GetProcessID();
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        std::string line;
        // Zero means no line has been read yet, so the first mapping can never count as followed
        // by a gap.
        uint64_t previousEnd = 0;
        uint64_t found = 0;
        while (std::getline(maps, line) && found == 0) {
            uint64_t start = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
            if (previousEnd != 0 && start > previousEnd) {
                found = previousEnd;
            }
            previousEnd = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
        }
        return found;
    }
};

TEST_F(InspectionMemoryTest, ReadAndWriteRoundTripInBase64)
{
    const std::string values = AddressOf("values");
    auto read = Read(values, 16);
    ASSERT_TRUE(read->success) << read->message.value_or("");
    EXPECT_EQ(read->unreadableBytes, 0);
    const std::string bytes = CommonUtils::Base64Decode(*read->data);
    ASSERT_EQ(bytes.size(), 16U);
    int32_t numbers[4];
    // The bytes are copied into ints to read values[3], which the debuggee holds as 3.
    std::memcpy(numbers, bytes.data(), sizeof(numbers));
    EXPECT_EQ(numbers[3], 3);
    // The answered address must be the same address, written as 16 hex digits.
    EXPECT_EQ(read->address, CommonUtils::ToHexString(std::stoull(values, nullptr, 16), 16, false));

    const int32_t written[2] = {70, 80};
    // An offset of 4 bytes makes the 8 bytes land on values[1] and values[2], leaving values[3]
    // untouched.
    auto write = Write(values, std::string(reinterpret_cast<const char*>(written), sizeof(written)), std::nullopt, 4);
    ASSERT_TRUE(write->success) << write->message.value_or("");
    EXPECT_EQ(write->bytesWritten, 8);
    EXPECT_EQ(Evaluate("values[1]")->result, "70");
    EXPECT_EQ(Evaluate("values[2]")->result, "80");
    EXPECT_EQ(Evaluate("values[3]")->result, "3");
    // Offset 8 reads values[2], which now holds 80.
    auto offsetRead = Read(values, 4, 8);
    EXPECT_EQ(CommonUtils::Base64Decode(*offsetRead->data), std::string(reinterpret_cast<const char*>(&written[1]), 4));
}

TEST_F(InspectionMemoryTest, ReadRefusesBadReferencesAndCountsBeforeAllocating)
{
    EXPECT_EQ(Read("xyz", 4)->message, "ERROR: Invalid memory reference.");
    EXPECT_EQ(Read(AddressOf("values"), -1)->message, "ERROR: Invalid count.");
    // A count of 2^40 must be refused by its size, before any buffer of that size is made.
    EXPECT_EQ(Read(AddressOf("values"), int64_t{1} << 40)->message, "ERROR: Invalid count.");
    auto empty = Read(AddressOf("values"), 0);
    ASSERT_TRUE(empty->success);
    EXPECT_EQ(empty->data, "");
    EXPECT_EQ(empty->unreadableBytes, 0);
    // Address 0 is unmapped, so the read fails with LLDB's message.
    auto unmapped = Read("0x0", 8);
    EXPECT_FALSE(unmapped->success);
    EXPECT_FALSE(unmapped->message.value_or("").empty());
}

// LLDB either refuses a read that runs off a mapping or returns the readable part.
TEST_F(InspectionMemoryTest, UnreadableBytesAreCountedOrRefused)
{
    const uint64_t end = EndOfMapping();
    ASSERT_NE(end, 0U);
    // Starting 8 bytes before the end leaves 8 readable and 8 unreadable bytes in a 16-byte read.
    const std::string start = CommonUtils::ToHexString(end - 8, 16, false);
    auto read = Read(start, 16);
    if (read->success) {
        EXPECT_EQ(read->unreadableBytes, 8);
        EXPECT_EQ(CommonUtils::Base64Decode(*read->data).size(), 8U);
    } else {
        EXPECT_FALSE(read->message.value_or("").empty());
    }
    // Without allowPartial the write must be refused, even though its first 8 bytes lie in mapped
    // memory.
    auto write = Write(start, std::string(16, 'x'));
    EXPECT_FALSE(write->success);
    EXPECT_EQ(write->message, "ERROR: Unable to write all data to memory");
}

TEST_F(InspectionMemoryTest, WriteRefusesBadData)
{
    auto request = std::make_unique<Protocol::WriteMemoryRequest>();
    request->arguments.memoryReference = AddressOf("values");
    // The spaces and the exclamation mark put this text outside base64.
    request->arguments.data = "not base64!";
    EXPECT_EQ(Call<Protocol::WriteMemoryResponse>(std::move(request))->message, "ERROR: Invalid base64code data.");
    EXPECT_EQ(Write("0xzz", "ab")->message, "ERROR: Invalid memory reference.");
}

TEST_F(InspectionMemoryTest, ConsoleCommandsAnswerWithLLDBsOutput)
{
    // The debuggee's argument is 1, so the expression must print 42 in LLDB's output.
    auto print = Console("expression -- argument + 41");
    ASSERT_TRUE(print->success);
    EXPECT_NE(print->output.find("42"), std::string::npos) << print->output;
    auto unknown = Console("nosuchcommand");
    // An unknown command still succeeds; LLDB's own error, naming the command, comes back as
    // output.
    EXPECT_TRUE(unknown->success);
    EXPECT_NE(unknown->output.find("nosuchcommand"), std::string::npos) << unknown->output;
}

TEST_F(InspectionMemoryTest, SetExecutionPointMovesTheProgramCounter)
{
    const uint32_t target = LineOf("JUMP target");
    auto jump = Jump(std::string(DEBUGGEE_INSPECTION_SOURCE), target);
    ASSERT_TRUE(jump->success) << jump->message.value_or("");
    EXPECT_EQ(CurrentLine(), target);
    // The program counter at the target is kept so the jump back can name it as an instruction
    // reference after stepping away.
    const uint64_t pc = debugger->sbTarget.GetProcess().GetSelectedThread().GetFrameAtIndex(0).GetPC();
    ASSERT_TRUE((Step<Protocol::NextRequest, Protocol::NextResponse>()->success));
    auto back = Jump(std::nullopt, std::nullopt, CommonUtils::ToHexString(pc, 16, false));
    ASSERT_TRUE(back->success) << back->message.value_or("");
    EXPECT_EQ(CurrentLine(), target);
}

TEST_F(InspectionMemoryTest, SetExecutionPointRefusals)
{
    EXPECT_EQ(Jump(std::nullopt, 3)->message, "ERROR: SetExecutionPointRequest has neither source nor instructionReference.");
    // g is not a hex digit, so the reference is refused before LLDB is asked.
    EXPECT_EQ(Jump(std::nullopt, std::nullopt, "0xg1")->message, "ERROR: Invalid instruction reference.");
    auto noFile = Jump(std::string("/no/such/file.cpp"), 3);
    EXPECT_FALSE(noFile->success);
    // A refused jump must leave the debuggee on its first marker line.
    EXPECT_EQ(CurrentLine(), LineOf("BREAK inspect"));
}

// The path reaches LLDB as one argument, whatever quotes and backslashes it holds:
// LLDB names the whole path in its refusal and runs no second command.
TEST_F(InspectionMemoryTest, SetExecutionPointQuotesTheSourcePath)
{
    const std::string path = "/tmp/a\" -l 1 \"b\\\"c.cpp";
    auto jump = Jump(path, 3);
    EXPECT_FALSE(jump->success);
    // The message must hold the path's inner quotes and backslash as given, not split at them.
    EXPECT_NE(jump->message.value_or("").find("a\" -l 1 \"b\\\"c.cpp"), std::string::npos) << jump->message.value_or("");
    EXPECT_EQ(CurrentLine(), LineOf("BREAK inspect"));
}

}  // namespace
}  // namespace Dap::Test

/*
 * Answers "disassemble". HandleRequest turns the hex memory reference plus the byte offset into
 * startAddress, and the requested window into instructionOffset and endIndex, both counted in
 * instructions from that address. ReadInstructions first fills the part before the address through
 * ReadInstructionsBackwards, which decodes from a symbol or section head found by
 * GenStartAddrBackwards, and then decodes forward from the address. Both readings go through
 * ReadSkippingBadBytes, which steps over undecodable bytes one at a time. GenDapInstruction builds
 * each protocol record, and lastSourcePath and lastSymbolName carry over between records so a path
 * or symbol is given only when it changes.
 */
#include "debugger/lldbapi/handler/DisassembleApiHandler.h"

#include <algorithm>

#include "common/CommonUtils.h"
#include "debugger/lldbapi/InstructionText.h"
#include "protocol/InspectionRequests.h"
#include "protocol/InspectionResponses.h"

namespace Dap {
namespace {

// LLDB allocates the longest possible instruction for every instruction asked of
// one read, so counts are bounded before they reach it.
constexpr int64_t MAX_INSTRUCTIONS = int64_t{1} << 16;
// Each reading gives up after this many undecodable or unreadable bytes, so a
// reference into unmapped memory is answered at once.
constexpr uint64_t MAX_SKIPPED_BYTES = 64;
// Bytes per instruction assumed when looking for a start before the reference.
constexpr uint64_t BACKWARD_BYTES_PER_INSTRUCTION = 8;

bool IsWithinLimit(int64_t value)
{
    // Example: an offset of -70000 or a count of 70000 is refused.
    return value >= -MAX_INSTRUCTIONS && value <= MAX_INSTRUCTIONS;
}

uint64_t EndOf(lldb::SBInstruction instruction, lldb::SBTarget& target)
{
    // The address right after the instruction, where the next one starts.
    return instruction.GetAddress().GetLoadAddress(target) + instruction.GetByteSize();
}

std::string BytesText(lldb::SBInstruction& instruction, lldb::SBTarget& target, bool& readable)
{
    std::vector<uint8_t> buffer(instruction.GetByteSize(), 0);
    lldb::SBError error;
    instruction.GetData(target).ReadRawData(error, 0, buffer.data(), buffer.size());
    readable = error.Success();
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : buffer) {
        if (!text.empty()) {
            text += ' ';
        }
        // Example: bytes 0x48 0x89 0xe5 give "48 89 e5".
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0xf];
    }
    return text;
}

}  // namespace

LLDBApiDebugger::ResponsePtr DisassembleApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* disassemble = TakeRequest<Protocol::DisassembleRequest>(std::move(taken));
    if (disassemble == nullptr) {
        return Fail<Protocol::DisassembleResponse>("ERROR: DisassembleRequest Pointer conversion failed.");
    }
    const Protocol::DisassembleArguments& args = disassemble->arguments;
    uint64_t reference = 0;
    if (!CommonUtils::HexStrToUint64(args.memoryReference, reference)) {
        return Fail<Protocol::DisassembleResponse>("ERROR: Invalid memory reference.");
    }
    instructionOffset = args.instructionOffset.value_or(0);
    if (!IsWithinLimit(instructionOffset) || !IsWithinLimit(args.instructionCount)) {
        return Fail<Protocol::DisassembleResponse>("ERROR: Invalid instruction count.");
    }
    // Unsigned arithmetic: a byte offset of -16 on reference 0x1000 gives 0xff0.
    startAddress = reference + static_cast<uint64_t>(args.offset.value_or(0));
    // Example: offset -5 and count 10 give endIndex 5, that is five instructions before the
    // reference and five from it.
    endIndex = instructionOffset + args.instructionCount;
    ReadInstructions();
    auto response = std::make_unique<Protocol::DisassembleResponse>();
    response->instructions = std::move(instructions);
    return Succeed(std::move(response));
}

void DisassembleApiHandler::ReadInstructions()
{
    if (instructionOffset < 0) {
        // Runs first so the records stay in address order.
        ReadInstructionsBackwards();
    }
    // An endIndex of 0 or less puts the whole window before the reference.
    if (endIndex <= 0) {
        return;
    }
    std::vector<lldb::SBInstruction> read;
    uint64_t position = startAddress;
    uint64_t skipped = 0;
    // Instructions before instructionOffset are decoded too and dropped below: offset 3 with count
    // 2 reads five and keeps read[3] and read[4].
    while (static_cast<int64_t>(read.size()) < endIndex) {
        // Fits in 32 bits, since both offset and count are bounded by 2^16.
        const auto pending = static_cast<uint32_t>(endIndex - static_cast<int64_t>(read.size()));
        lldb::SBInstructionList list = ReadSkippingBadBytes(position, pending, skipped);
        // Empty only when the skip budget has run out.
        if (list.GetSize() == 0) {
            break;
        }
        for (uint32_t index = 0; index < list.GetSize(); ++index) {
            read.push_back(list.GetInstructionAtIndex(index));
        }
        // A list may hold fewer instructions than asked, so reading resumes at the end of the last
        // one.
        position = EndOf(read.back(), debugger->sbTarget);
    }
    const auto end = std::min(static_cast<size_t>(endIndex), read.size());
    for (size_t index = static_cast<size_t>(std::max<int64_t>(instructionOffset, 0)); index < end; ++index) {
        instructions.push_back(GenDapInstruction(read[index]));
    }
}

// Decodes from a start found ahead of the reference in chunks of n instructions; a
// full chunk that ends before the reference makes the chunks before it needless.
void DisassembleApiHandler::ReadInstructionsBackwards()
{
    lldb::SBAddress start;
    if (!GenStartAddrBackwards(start)) {
        return;
    }
    lldb::SBTarget& target = debugger->sbTarget;
    // The number of instructions wanted before the reference.
    const auto count = static_cast<uint32_t>(-instructionOffset);
    uint64_t position = start.GetLoadAddress(target);
    LOGI("startAddrBackwards=", AddressText(position));
    std::vector<lldb::SBInstructionList> chunks;
    uint64_t skipped = 0;
    for (;;) {
        lldb::SBInstructionList chunk = ReadSkippingBadBytes(position, count, skipped);
        if (chunk.GetSize() == 0) {
            break;
        }
        const uint64_t lastEnd = EndOf(chunk.GetInstructionAtIndex(chunk.GetSize() - 1), target);
        // A chunk that reaches the reference ends the reading; for example, reference 0x1000 and a
        // last instruction ending at 0x1003.
        if (lastEnd - 1 >= startAddress - 1) {
            chunks.push_back(chunk);
            break;
        }
        if (chunk.GetSize() == count) {
            // A full chunk alone holds count instructions before the reference, so the earlier
            // chunks are not needed; a short chunk is kept with them.
            chunks.clear();
        }
        chunks.push_back(chunk);
        position = lastEnd;
    }
    std::vector<lldb::SBInstruction> before;
    for (lldb::SBInstructionList& chunk : chunks) {
        for (uint32_t index = 0; index < chunk.GetSize(); ++index) {
            lldb::SBInstruction instruction = chunk.GetInstructionAtIndex(index);
            // Instructions at or past the reference are left to the forward reading.
            if (instruction.GetAddress().GetLoadAddress(target) >= startAddress) {
                break;
            }
            before.push_back(instruction);
        }
    }
    // Only the last count are kept: with 25 collected and count 10 they start at index 15.
    const size_t first = before.size() - std::min<size_t>(count, before.size());
    for (size_t index = first; index < before.size(); ++index) {
        instructions.push_back(GenDapInstruction(before[index]));
    }
}

// The head of the symbol, else of the section, at about 8 bytes per instruction
// ahead of the reference.
bool DisassembleApiHandler::GenStartAddrBackwards(lldb::SBAddress& start)
{
    if (instructionOffset > 0) {
        return false;
    }
    lldb::SBTarget& target = debugger->sbTarget;
    // Example: offset -10 puts the candidate 80 bytes before the reference; when the reference
    // lies below that distance, the reference itself is the candidate.
    const uint64_t distance = static_cast<uint64_t>(-instructionOffset) * BACKWARD_BYTES_PER_INSTRUCTION;
    const uint64_t candidate = startAddress < distance ? startAddress : startAddress - distance;
    lldb::SBAddress address(candidate, target);
    lldb::SBSymbol symbol = address.GetSymbol();
    if (symbol.IsValid()) {
        LOGI("tartAddrBackwards: head of symbol ", symbol.GetName(), ", type is ",
            static_cast<int>(symbol.GetType()));
        // The symbol head may lie far before the reference; ReadInstructionsBackwards drops the
        // needless chunks.
        start = symbol.GetStartAddress();
        return true;
    }
    lldb::SBSection section = address.GetSection();
    if (!section.IsValid()) {
        // Falls back to the section of the reference itself.
        section = lldb::SBAddress(startAddress, target).GetSection();
    }
    if (section.IsValid()) {
        LOGI("tartAddrBackwards: head of section ", section.GetName(), ", type is ",
            static_cast<int>(section.GetSectionType()));
        start = lldb::SBAddress(section.GetLoadAddress(target), target);
        return true;
    }
    LOGI("Invalid section !");
    // No start means no instructions before the reference.
    return false;
}

// position moves past skipped bytes in place, and skipped is shared across the calls of one
// reading, so each reading gives up after 64 bytes in all.
lldb::SBInstructionList DisassembleApiHandler::ReadSkippingBadBytes(uint64_t& position, uint32_t count,
    uint64_t& skipped)
{
    lldb::SBTarget& target = debugger->sbTarget;
    for (;;) {
        lldb::SBInstructionList list = target.ReadInstructions(lldb::SBAddress(position, target), count);
        if (list.GetSize() > 0) {
            return list;
        }
        LOGI("Maybe bad byte: ", AddressText(position));
        if (skipped == MAX_SKIPPED_BYTES) {
            LOGW("Disassembly stops at ", AddressText(position), ": ", MAX_SKIPPED_BYTES, " bytes could not be read");
            return {};
        }
        ++skipped;
        ++position;
    }
}

Protocol::DisassembledInstruction DisassembleApiHandler::GenDapInstruction(lldb::SBInstruction instruction)
{
    lldb::SBTarget& target = debugger->sbTarget;
    Protocol::DisassembledInstruction record;
    record.address = AddressText(instruction.GetAddress().GetLoadAddress(target));
    bool readable = false;
    std::string bytes = BytesText(instruction, target, readable);
    // Bytes that could not be read are left out rather than shown as zeros.
    if (readable) {
        record.instructionBytes = std::move(bytes);
    } else {
        LOGI("SBInstruction ReadRawData failed!");
    }
    record.instruction = InstructionText(instruction, target);
    FillInstructionLocation(instruction, record);
    return record;
}

// Lines follow the client's counting; columns are LLDB's own.
void DisassembleApiHandler::FillInstructionLocation(lldb::SBInstruction& instruction,
    Protocol::DisassembledInstruction& record)
{
    lldb::SBAddress address = instruction.GetAddress();
    lldb::SBLineEntry lineEntry = address.GetLineEntry();
    if (lineEntry.IsValid()) {
        const std::string path = LineEntryFilePath(lineEntry);
        if (path != lastSourcePath) {
            record.location.emplace().path = path;
            lastSourcePath = path;
        }
        record.line = static_cast<int64_t>(lineEntry.GetLine()) - (debugger->settings.linesStartAt1 ? 0 : 1);
        record.column = lineEntry.GetColumn();
    }
    lldb::SBSymbol symbol = address.GetSymbol();
    const char* name = symbol.GetName();
    // The symbol name is given only when it differs from the last one given.
    if (symbol.IsValid() && name != nullptr && name != lastSymbolName) {
        record.symbol = name;
        lastSymbolName = name;
    }
}

}  // namespace Dap

/*
 * Formats load addresses and instructions as text for the client, and gets a line entry's file
 * path through FileSpecPath.
 */
#include "debugger/lldbapi/InstructionText.h"

#include "common/CommonUtils.h"
#include "debugger/lldbapi/FileSpecPath.h"

namespace Dap {
namespace {

constexpr int ADDRESS_DIGITS = 16;
constexpr int MNEMONIC_WIDTH = 7;
constexpr int OPERANDS_WIDTH = 28;

// A null and an empty string from LLDB both count as absent, so no separator is written for them.
bool IsPresent(const char* text)
{
    return text != nullptr && *text != '\0';
}

}  // namespace

std::string AddressText(uint64_t loadAddress)
{
    return CommonUtils::ToHexString(loadAddress, ADDRESS_DIGITS, false);
}

std::string InstructionText(lldb::SBInstruction& instruction, lldb::SBTarget& target)
{
    const char* operands = instruction.GetOperands(target);
    const char* comment = instruction.GetComment(target);
    std::string text = CommonUtils::FormatWidth(instruction.GetMnemonic(target), MNEMONIC_WIDTH, ' ', true);
    if (IsPresent(operands)) {
        text += " ";
        // Operands are padded only when a comment follows, so comments line up in one column and a
        // line without a comment ends with no trailing blanks.
        text += IsPresent(comment) ? CommonUtils::FormatWidth(operands, OPERANDS_WIDTH, ' ', true) : operands;
    }
    if (IsPresent(comment)) {
        text += "; ";
        text += comment;
    }
    return text;
}

std::string LineEntryFilePath(lldb::SBLineEntry& lineEntry)
{
    return FileSpecPath(lineEntry.GetFileSpec());
}

}  // namespace Dap

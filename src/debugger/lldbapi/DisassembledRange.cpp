/*
 * Turns a disassembled range into the text of a client source. The constructor works out the load
 * addresses, a label and the set of instruction addresses once. GetText renders a header and then
 * one line per instruction of the list each time it is called.
 */
#include "debugger/lldbapi/DisassembledRange.h"

#include "debugger/lldbapi/InstructionText.h"

namespace Dap {
namespace {

std::string SymbolHeader(lldb::SBSymbol symbol)
{
    if (!symbol.IsValid()) {
        return "; No Symbol Info";
    }
    lldb::SBStream description;
    symbol.GetDescription(description);
    const char* data = description.GetData();
    return std::string("; ") + (data != nullptr ? data : "");
}

std::string LocationHeader(lldb::SBLineEntry lineEntry)
{
    const std::string location =
        lineEntry.IsValid() ? LineEntryFilePath(lineEntry) + ":" + std::to_string(lineEntry.GetLine()) : "unknown";
    return "\n; Source location: " + location + "\n";
}

}  // namespace

DisassembledRange::DisassembledRange(lldb::SBTarget rangeTarget, int64_t reference, lldb::SBAddress start,
    lldb::SBAddress end, lldb::SBInstructionList rangeInstructions)
    : target(rangeTarget), sourceReference(reference), startAddress(start), endAddress(end),
      instructions(rangeInstructions)
{
    startLoadAddress = startAddress.GetLoadAddress(target);
    endLoadAddress = endAddress.GetLoadAddress(target);
    lldb::SBSymbol symbol = startAddress.GetSymbol();
    const char* name = symbol.GetName();
    // A symbol names the range, as "@main"; without one, the label is the address span, "@" then
    // the start, "..", then the end.
    label = symbol.IsValid() ? std::string("@") + (name != nullptr ? name : "")
                             : "@" + AddressText(startLoadAddress) + ".." + AddressText(endLoadAddress);
    for (uint32_t index = 0; index < instructions.GetSize(); ++index) {
        instructionAddresses.insert(instructions.GetInstructionAtIndex(index).GetAddress().GetLoadAddress(target));
    }
}

std::string DisassembledRange::GetText() const
{
    // SB objects are handles: the copies read the same LLDB data.
    lldb::SBAddress start = startAddress;
    lldb::SBTarget rangeTarget = target;
    lldb::SBInstructionList list = instructions;
    std::string text = SymbolHeader(start.GetSymbol()) + LocationHeader(start.GetLineEntry());
    for (uint32_t index = 0; index < list.GetSize(); ++index) {
        lldb::SBInstruction instruction = list.GetInstructionAtIndex(index);
        text += AddressText(instruction.GetAddress().GetLoadAddress(rangeTarget)) + ": " +
            InstructionText(instruction, rangeTarget) + "\n";
    }
    return text;
}

}  // namespace Dap

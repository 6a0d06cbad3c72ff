#include "debugger/lldbapi/DisassemblyManager.h"

#include "common/Log.h"

namespace Dap {
namespace {

// Instructions read from an address that has no symbol to bound its function.
constexpr uint32_t UNBOUNDED_RANGE_INSTRUCTIONS = 33;

}  // namespace

DisassembledRange DisassemblyManager::AddDisassembledRange(lldb::SBAddress start, lldb::SBAddress end,
    lldb::SBInstructionList instructions)
{
    const auto sourceReference = static_cast<int64_t>(rangesByReference.size()) + FIRST_SOURCE_REFERENCE;
    DisassembledRange range(target, sourceReference, start, end, instructions);
    rangesByReference.emplace(sourceReference, range);
    ranges.insert(range);
    return range;
}

std::optional<DisassembledRange> DisassemblyManager::FindDisassembledRange(uint64_t address) const
{
    auto found = ranges.upper_bound(address);
    if (found != ranges.end() && found->startLoadAddress <= address) {
        return *found;
    }
    return std::nullopt;
}

// The range of an address without a symbol ends at the start of its last
// instruction, so a frame at that instruction later makes a range from there.
std::optional<DisassembledRange> DisassemblyManager::GetDisassembledRange(uint64_t address)
{
    if (auto cached = FindDisassembledRange(address)) {
        return cached;
    }
    lldb::SBAddress start(address, target);
    if (!start.IsValid()) {
        LOGI("SBAddress is invalid !");
        return std::nullopt;
    }
    lldb::SBSymbol symbol = start.GetSymbol();
    if (symbol.IsValid()) {
        return AddDisassembledRange(symbol.GetStartAddress(), symbol.GetEndAddress(), symbol.GetInstructions(target));
    }
    lldb::SBInstructionList instructions = target.ReadInstructions(start, UNBOUNDED_RANGE_INSTRUCTIONS);
    const uint32_t count = instructions.GetSize();
    lldb::SBAddress end = count > 0 ? instructions.GetInstructionAtIndex(count - 1).GetAddress() : start;
    return AddDisassembledRange(start, end, instructions);
}

const DisassembledRange* DisassemblyManager::FindByReference(int64_t sourceReference) const
{
    auto found = rangesByReference.find(sourceReference);
    return found != rangesByReference.end() ? &found->second : nullptr;
}

}  // namespace Dap

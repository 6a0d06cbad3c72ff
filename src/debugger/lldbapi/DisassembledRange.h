#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <set>
#include <string>

namespace Dap {

// Machine code around a frame that has no source file, served to the client as a
// source of its own under sourceReference. It covers the load addresses a with
// startLoadAddress <= a < endLoadAddress. In its text, counted from 1, lines 1 and
// 2 are the header and line k + 3 shows the instruction at position k of
// instructionAddresses; stack frames point at their pc by this rule.
class DisassembledRange {
public:
    DisassembledRange(lldb::SBTarget rangeTarget, int64_t reference, lldb::SBAddress start, lldb::SBAddress end,
        lldb::SBInstructionList rangeInstructions);

    // Built anew on every call.
    std::string GetText() const;

    lldb::SBTarget target;
    int64_t sourceReference = 0;
    uint64_t startLoadAddress = 0;
    uint64_t endLoadAddress = 0;
    lldb::SBAddress startAddress;
    lldb::SBAddress endAddress;
    std::string label;
    lldb::SBInstructionList instructions;
    std::set<uint64_t> instructionAddresses;
};

}  // namespace Dap

#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "debugger/lldbapi/DisassembledRange.h"

namespace Dap {

// The disassembled ranges of one target, made on demand for frames without a
// source file and kept until the next launch or attach replaces the whole cache.
// Used on the message thread only.
class DisassemblyManager {
public:
    static constexpr int64_t FIRST_SOURCE_REFERENCE = 1000;

    DisassemblyManager() = default;
    explicit DisassemblyManager(lldb::SBTarget boundTarget) : target(boundTarget) {}

    DisassembledRange AddDisassembledRange(lldb::SBAddress start, lldb::SBAddress end,
        lldb::SBInstructionList instructions);
    // The cached range that covers the load address.
    std::optional<DisassembledRange> FindDisassembledRange(uint64_t address) const;
    // The cached range of the load address, or a new one: the address's whole
    // function, or 33 instructions from it when it has no symbol. Empty when the
    // address is not valid in the target.
    std::optional<DisassembledRange> GetDisassembledRange(uint64_t address);
    // The range numbered sourceReference, or null.
    const DisassembledRange* FindByReference(int64_t sourceReference) const;

private:
    // Orders the ranges by their end load address; an address looks up the first
    // range that ends after it.
    struct ByEndAddress {
        using is_transparent = void;
        bool operator()(const DisassembledRange& left, const DisassembledRange& right) const
        {
            return left.endLoadAddress < right.endLoadAddress;
        }
        bool operator()(uint64_t address, const DisassembledRange& range) const
        {
            return address < range.endLoadAddress;
        }
        bool operator()(const DisassembledRange& range, uint64_t address) const
        {
            return range.endLoadAddress < address;
        }
    };

    std::set<DisassembledRange, ByEndAddress> ranges;
    std::map<int64_t, DisassembledRange> rangesByReference;
    lldb::SBTarget target;
};

}  // namespace Dap

#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <string>

namespace Dap {

// The memory a data breakpoint watches. Its dataId is "address/size" in decimal.
struct WatchedMemory {
    lldb::addr_t address = 0;
    uint64_t size = 0;

    bool Overlaps(const WatchedMemory& other) const;
};

// What one watchpoint can cover: LLDB splits a range into aligned pieces of at most
// 8 bytes, one hardware watchpoint each. Larger ranges are refused before LLDB sees
// them, since LLDB spends memory on every byte of a range before it gives up on it.
struct WatchCapacity {
    uint32_t hardwareWatchpoints = 0;

    uint64_t Bytes() const;
    // "at most 32 bytes can be watched (4 hardware watchpoints of 8 bytes)"
    std::string Text() const;
};

// The capacity of the process's hardware; that of an x86-64 processor when the
// process cannot tell (no process yet).
WatchCapacity HardwareWatchCapacity(lldb::SBProcess process);

// Whether LLDB gives the value a place in the debuggee's memory: constants folded
// away and values held in registers have none.
bool HasAddress(lldb::addr_t address);

// Reads a dataId into memory; false with the reason in error when it names no
// memory that capacity can watch.
bool ReadDataId(const std::string& dataId, const WatchCapacity& capacity, WatchedMemory& memory, std::string& error);

}  // namespace Dap

#include "debugger/lldbapi/WatchedMemory.h"

#include <charconv>
#include <vector>

#include "common/CommonUtils.h"

namespace Dap {
namespace {

// The widest aligned range one x86-64 debug register watches.
constexpr uint64_t BYTES_PER_HARDWARE_WATCHPOINT = 8;
// The debug registers of an x86-64 processor.
constexpr uint32_t X86_64_HARDWARE_WATCHPOINTS = 4;

// A whole unsigned decimal number: digits only, no sign, within 64 bits.
bool ReadDecimal(const std::string& text, uint64_t& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

}  // namespace

bool WatchedMemory::Overlaps(const WatchedMemory& other) const
{
    return address < other.address + other.size && other.address < address + size;
}

uint64_t WatchCapacity::Bytes() const
{
    return hardwareWatchpoints * BYTES_PER_HARDWARE_WATCHPOINT;
}

std::string WatchCapacity::Text() const
{
    return "at most " + std::to_string(Bytes()) + " bytes can be watched (" + std::to_string(hardwareWatchpoints) +
        " hardware watchpoints of " + std::to_string(BYTES_PER_HARDWARE_WATCHPOINT) + " bytes)";
}

WatchCapacity HardwareWatchCapacity(lldb::SBProcess process)
{
    lldb::SBError error;
    const uint32_t count = process.IsValid() ? process.GetNumSupportedHardwareWatchpoints(error) : 0;
    return {process.IsValid() && error.Success() ? count : X86_64_HARDWARE_WATCHPOINTS};
}

bool HasAddress(lldb::addr_t address)
{
    return address != 0 && address != LLDB_INVALID_ADDRESS;
}

// The size is checked before LLDB is asked: a range that ends beyond the last
// address is refused like one that starts at none.
bool ReadDataId(const std::string& dataId, const WatchCapacity& capacity, WatchedMemory& memory, std::string& error)
{
    const std::vector<std::string> pieces = CommonUtils::Split(dataId, "/", false);
    if (pieces.size() != 2) {
        error = "DataId is invalid.";
        return false;
    }
    if (!ReadDecimal(pieces[1], memory.size) || memory.size == 0) {
        error = "DataId does not hold a size.";
        return false;
    }
    if (!ReadDecimal(pieces[0], memory.address) || !HasAddress(memory.address) ||
        memory.address + (memory.size - 1) < memory.address) {
        error = "DataId does not hold a memory address.";
        return false;
    }
    if (memory.size > capacity.Bytes()) {
        error = "Cannot watch " + std::to_string(memory.size) + " bytes: " + capacity.Text() + ".";
        return false;
    }
    return true;
}

}  // namespace Dap

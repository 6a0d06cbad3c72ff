#include "debugger/lldbapi/ValueReadBack.h"

#include <algorithm>
#include <optional>

namespace Dap {
namespace {

std::optional<std::vector<uint8_t>> Bytes(lldb::SBData data)
{
    std::vector<uint8_t> bytes(data.GetByteSize());
    lldb::SBError error;
    if (!bytes.empty() && data.ReadRawData(error, 0, bytes.data(), bytes.size()) != bytes.size()) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> MemoryBytes(lldb::SBValue value, lldb::addr_t address, size_t size)
{
    std::vector<uint8_t> bytes(size);
    lldb::SBProcess process = value.GetProcess();
    lldb::SBError error;
    if (process.ReadMemory(address, bytes.data(), size, error) != size || error.Fail()) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

ValueReadBack::ValueReadBack(lldb::SBValue value) : value(std::move(value))
{
    before = Bytes(this->value.GetData()).value_or(std::vector<uint8_t>());
}

// A value without an address lives in a register, which is read anew, or is a copy.
bool ValueReadBack::DebuggeeHolds()
{
    const std::optional<std::vector<uint8_t>> now = Bytes(value.GetData());
    const lldb::addr_t address = value.GetLoadAddress();
    const char* location = value.GetLocation();
    std::optional<std::vector<uint8_t>> held;
    if (address != LLDB_INVALID_ADDRESS) {
        held = MemoryBytes(value, address, now ? now->size() : 0);
    } else if (lldb::SBValue reg = value.GetFrame().FindRegister(location != nullptr ? location : ""); reg.IsValid()) {
        held = Bytes(reg.GetData());
    }
    // A variable held in a register fills its low-order bytes.
    if (now && held && !now->empty() && held->size() >= now->size() &&
        std::equal(now->begin(), now->end(), held->begin())) {
        return true;
    }
    Restore();
    return false;
}

void ValueReadBack::Restore()
{
    lldb::SBTarget target = value.GetTarget();
    lldb::SBData data;
    lldb::SBError error;
    data.SetData(error, before.data(), before.size(), target.GetByteOrder(),
        static_cast<uint8_t>(target.GetAddressByteSize()));
    if (error.Success()) {
        value.SetData(data, error);
    }
}

}  // namespace Dap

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

// The register that holds a value: a register's own, or the one a variable lives in,
// which LLDB gives as its location (its "load address" is then its value); empty
// for a value in memory, whose location is its address.
std::string HoldingRegister(lldb::SBValue value)
{
    const char* name = value.GetValueType() == lldb::eValueTypeRegister ? value.GetName() : value.GetLocation();
    return name != nullptr ? name : "";
}

}  // namespace

ValueReadBack::ValueReadBack(lldb::SBValue value) : value(std::move(value))
{
    before = Bytes(this->value.GetData()).value_or(std::vector<uint8_t>());
}

// A value in a register is read from the register anew, one in memory from there;
// any other is a copy.
bool ValueReadBack::DebuggeeHolds()
{
    const std::optional<std::vector<uint8_t>> now = Bytes(value.GetData());
    const lldb::addr_t address = value.GetLoadAddress();
    std::optional<std::vector<uint8_t>> held;
    if (lldb::SBValue reg = value.GetFrame().FindRegister(HoldingRegister(value).c_str()); reg.IsValid()) {
        held = Bytes(reg.GetData());
    } else if (address != LLDB_INVALID_ADDRESS) {
        held = MemoryBytes(value, address, now ? now->size() : 0);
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

#include "debugger/lldbapi/ValueReadBack.h"

#include <algorithm>
#include <cstdlib>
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

// The register that holds a value, read anew: a register's own, or the one a
// variable lives in, which LLDB gives as its location (its "load address" is then
// its value); invalid for a value in memory, whose location is its address.
lldb::SBValue HoldingRegister(lldb::SBValue value)
{
    const char* name = value.GetValueType() == lldb::eValueTypeRegister ? value.GetName() : value.GetLocation();
    return value.GetFrame().FindRegister(name != nullptr ? name : "");
}

// The number a whole text gives; nothing for any other text.
std::optional<long double> FloatingNumber(const char* text)
{
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    char* end = nullptr;
    const long double number = std::strtold(text, &end);
    return *end == '\0' ? std::optional<long double>(number) : std::nullopt;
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
    if (lldb::SBValue reg = HoldingRegister(value); reg.IsValid()) {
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

// The value is read anew from its memory and compared, as LLDB shows it, with the
// number: LLDB shows a long double with the digits that give its bits back.
bool ValueReadBack::DebuggeeHoldsNumber(const std::string& text)
{
    lldb::SBType type = value.GetType();
    const lldb::addr_t address = value.GetLoadAddress();
    if ((type.GetCanonicalType().GetTypeFlags() & lldb::eTypeIsFloat) == 0 || HoldingRegister(value).IsValid() ||
        address == LLDB_INVALID_ADDRESS) {
        return false;
    }
    lldb::SBTarget target = value.GetTarget();
    lldb::SBValue held = target.CreateValueFromAddress("held", lldb::SBAddress(address, target), type);
    const std::optional<long double> wanted = FloatingNumber(text.c_str());
    const std::optional<long double> now = FloatingNumber(held.GetValue());
    return wanted && now && *wanted == *now;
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

#include "debugger/lldbapi/RawMembers.h"

namespace Dap {

lldb::SBValue RawMember(lldb::SBValue value, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        value = value.GetChildMemberWithName(name);
    }
    return value;
}

std::optional<uint64_t> RawUnsigned(lldb::SBValue value)
{
    lldb::SBError error;
    const uint64_t number = value.GetValueAsUnsigned(error, 0);
    if (!value.IsValid() || error.Fail()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace Dap

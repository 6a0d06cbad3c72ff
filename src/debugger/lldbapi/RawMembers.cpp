/*
 * Walks raw members of a value by name, reads one as an unsigned number, and finds the object type
 * behind a pointer or reference.
 */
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
    // The read yields 0 on failure, so validity and the error decide; a real 0 is still returned.
    if (!value.IsValid() || error.Fail()) {
        return std::nullopt;
    }
    return number;
}

lldb::SBType ObjectType(lldb::SBValue value)
{
    lldb::SBType type = value.GetNonSyntheticValue().GetType();
    if (type.IsPointerType()) {
        type = type.GetPointeeType();
    } else if (type.IsReferenceType()) {
        type = type.GetDereferencedType();
    }
    return type.GetUnqualifiedType();
}

}  // namespace Dap

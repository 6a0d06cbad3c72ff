#include "debugger/lldbapi/AssignedObject.h"

#include <string>

namespace Dap {

lldb::SBValue AssignedObject(lldb::SBValue value)
{
    return value.GetType().IsReferenceType() ? value.Dereference() : value;
}

// LLDB names the qualifiers with the type ("const int", "int *const") but has no
// other way to tell them.
bool IsConstObject(lldb::SBValue value)
{
    lldb::SBType type = value.GetType().GetCanonicalType();
    const char* qualified = type.GetName();
    const char* unqualified = type.GetUnqualifiedType().GetName();
    if (qualified == nullptr || unqualified == nullptr) {
        return false;
    }
    std::string qualifiers = qualified;
    if (const size_t at = qualifiers.find(unqualified); at != std::string::npos) {
        qualifiers.erase(at, std::string(unqualified).size());
    }
    return qualifiers.find("const") != std::string::npos;
}

}  // namespace Dap

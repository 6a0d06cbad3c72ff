/*
 * Turns an integer, enumeration or pointer value into decimal text, and turns text naming an
 * enumerator into that enumerator's number. Both read signed or unsigned as IsSigned decides, and
 * Names matches the text against the enumerator's qualified name by suffix.
 */
#include "debugger/lldbapi/NumberText.h"

#include <cstdint>

namespace Dap {
namespace {

// Whether numbers of the type are signed; an enumeration's are those of its integer type.
bool IsSigned(lldb::SBType type)
{
    if ((type.GetTypeFlags() & lldb::eTypeIsEnumeration) != 0) {
        // An enumeration's own flags say nothing of sign; its integer type's flags decide.
        type = type.GetEnumerationIntegerType().GetCanonicalType();
    }
    return (type.GetTypeFlags() & lldb::eTypeIsSigned) != 0;
}

// Whether the text names the enumerator: its name, after as many of the innermost
// scopes of its type's name as the text gives.
bool Names(const std::string& text, const std::string& typeName, const std::string& enumerator)
{
    // With typeName "Mode" and enumerator "Auto", qualified is "::Mode::Auto". "Auto" and
    // "Mode::Auto" are suffixes and match, while "de::Auto" gives "::de::Auto" and does not, so
    // only whole scopes count.
    const std::string qualified = "::" + typeName + "::" + enumerator;
    const std::string named = "::" + text;
    return qualified.size() >= named.size() && qualified.compare(qualified.size() - named.size(), named.size(), named) == 0;
}

}  // namespace

std::optional<std::string> NumberText(lldb::SBValue value)
{
    if (value.GetType().IsReferenceType()) {
        // The referent's type and bytes are read, not the reference's.
        value = value.Dereference();
    }
    lldb::SBType type = value.GetType().GetCanonicalType();
    constexpr uint32_t NUMBERS = lldb::eTypeIsInteger | lldb::eTypeIsEnumeration | lldb::eTypeIsPointer;
    if ((type.GetTypeFlags() & NUMBERS) == 0) {
        return std::nullopt;
    }
    lldb::SBError error;
    // A signed read keeps -1 as "-1" rather than a huge unsigned number.
    const std::string text = IsSigned(type) ? std::to_string(value.GetValueAsSigned(error))
                                            : std::to_string(value.GetValueAsUnsigned(error));
    // A failed read gives nothing rather than a wrong "0".
    return error.Success() ? std::optional<std::string>(text) : std::nullopt;
}

std::optional<std::string> EnumeratorNumber(lldb::SBType type, const std::string& text)
{
    // Going through the canonical type lets a typedef of an enumeration pass the flag check.
    type = type.GetCanonicalType();
    const char* typeName = type.GetName();
    if ((type.GetTypeFlags() & lldb::eTypeIsEnumeration) == 0 || typeName == nullptr) {
        return std::nullopt;
    }
    lldb::SBTypeEnumMemberList enumerators = type.GetEnumMembers();
    for (uint32_t index = 0; index < enumerators.GetSize(); ++index) {
        lldb::SBTypeEnumMember enumerator = enumerators.GetTypeEnumMemberAtIndex(index);
        const char* name = enumerator.GetName();
        if (name != nullptr && Names(text, typeName, name)) {
            return IsSigned(type) ? std::to_string(enumerator.GetValueAsSigned())
                                  : std::to_string(enumerator.GetValueAsUnsigned());
        }
    }
    return std::nullopt;
}

}  // namespace Dap

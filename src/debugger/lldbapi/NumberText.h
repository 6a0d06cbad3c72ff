#pragma once

#include <lldb/API/LLDB.h>

#include <optional>
#include <string>

namespace Dap {

// The number a value of an integer, enumeration, character, bool or pointer type
// holds, in decimal: the text LLDB takes back when it assigns such a value, where
// the text it shows ("Green", "0x... \"world\"", "65 'A'") is not taken. A reference
// gives its object's number. Nothing for a value of any other type.
std::optional<std::string> NumberText(lldb::SBValue value);

// The number, in decimal, of the enumerator of an enumeration type that the text
// names, alone or after the type's name (Green, Mode::Auto): LLDB's expressions do
// not find the enumerators of an unscoped enumeration. Nothing for any other text
// or type.
std::optional<std::string> EnumeratorNumber(lldb::SBType type, const std::string& text);

}  // namespace Dap

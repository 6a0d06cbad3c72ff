#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Dap {

class LLDBApiDebugger;

// The text a client is shown for a debuggee value, with one set of rules for the
// variables, evaluate and setVariable answers: LLDB's value text, its summary, an
// element count for arrays, a hexadecimal register text or a placeholder.
class ValueDescription {
public:
    // Leaves the debugger's language formatters on exactly when the container view is on.
    ValueDescription(lldb::SBValue described, const std::shared_ptr<LLDBApiDebugger>& debugger);

    // False, with LLDB's error text, only when the value is invalid or in error.
    bool GetValueDescription(std::string& out);
    bool GetChildrenSummary(std::string& out);
    bool GetValueAndSummary(std::string& out, const std::string& fallback);
    bool GetValueText(std::string& out, const std::string& fallback);

private:
    std::string ErrorText();
    // The summary under the debugger's language; nothing when LLDB has none.
    std::optional<std::string> Summary();

    std::string defaultText = "??";
    std::string fallbackText = "{...}";
    lldb::SBValue value;
    lldb::LanguageType language;
};

// Whether the value is an array: of LLDB's array types, or for a Veltro client of
// a type named like Array<Int64>.
bool IsArrayLike(lldb::SBValue value, int32_t adapterLanguage);

// Whether the value's children are the elements of a container: those of a value
// that LLDB's formatters sum up as "size=N" (vectors, deques, lists, maps, sets and
// their kin, tuples, also behind a pointer or a reference), or of a chain whose
// count the adapter gives.
bool HoldsElements(lldb::SBValue value, lldb::LanguageType language);

// Whether the client is told of the value's children as indexed: the elements of
// arrays and containers, which clients ask for in pages by index.
bool AnnouncesIndexed(lldb::SBValue value, const LLDBApiDebugger& debugger);

// Tells the client how many children the value has, as indexed or as named.
template <typename Shown>
void AnnounceChildren(Shown& shown, lldb::SBValue value, const LLDBApiDebugger& debugger, int64_t children)
{
    (AnnouncesIndexed(value, debugger) ? shown.indexedVariables : shown.namedVariables) = children;
}

// Switches the LLDB type category of the debugger's language.
void EnableLanguageCategory(LLDBApiDebugger& debugger, bool enabled);
// Puts that category back to what the container-view setting asks for.
void RestoreLanguageCategory(LLDBApiDebugger& debugger);

}  // namespace Dap

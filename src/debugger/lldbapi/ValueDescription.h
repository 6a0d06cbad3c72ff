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

// Whether the client is told of the value's children as indexed rather than named.
bool IsArrayLike(lldb::SBValue value, int32_t adapterLanguage);

// Switches the LLDB type category of the debugger's language.
void EnableLanguageCategory(LLDBApiDebugger& debugger, bool enabled);
// Puts that category back to what the container-view setting asks for.
void RestoreLanguageCategory(LLDBApiDebugger& debugger);

}  // namespace Dap

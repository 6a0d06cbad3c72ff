// The adapter's own summaries for the character types: an unsigned or signed
// char shows its number and LLDB's character text, e.g. "65 'A'".
#include "debugger/lldbapi/LLDBApiDebugger.h"

namespace Dap {
namespace {

// The same name is given to CreateCategory and DeleteCategory, so a failed set-up removes exactly
// the category it made.
const char* const CATEGORY_NAME = "CPlusPlus";
// The summaries do not apply through pointers to these types, and a variable shows only the
// summary text, not a separate value.
constexpr uint32_t SUMMARY_OPTIONS = lldb::eTypeOptionSkipPointers | lldb::eTypeOptionHideValue;

}  // namespace

bool LLDBApiDebugger::AddInternalTypeSummaries()
{
    lldb::SBTypeCategory category = sbDebugger.CreateCategory(CATEGORY_NAME);
    if (!category.IsValid()) {
        LOGI("SBTypeCategory invalid !");
        return false;
    }
    // The category is enabled only once all three summaries are in. On any failure it is deleted,
    // so no partial set is left.
    bool ok = AddCharTypeSummaries(category);
    if (ok) {
        category.SetEnabled(true);
    } else {
        sbDebugger.DeleteCategory(CATEGORY_NAME);
    }
    return ok;
}

bool LLDBApiDebugger::AddCharTypeSummaries(lldb::SBTypeCategory category)
{
    // The loop stops at the first type that fails.
    for (const char* typeName : {"unsigned char", "signed char", "char"}) {
        if (!AddCharTypeSummary(category, typeName)) {
            return false;
        }
    }
    return true;
}

bool LLDBApiDebugger::AddCharTypeSummary(lldb::SBTypeCategory category, const char* typeName)
{
    lldb::SBTypeSummary summary = lldb::SBTypeSummary::CreateWithCallback(CharSummaryProvider, SUMMARY_OPTIONS, nullptr);
    if (!summary.IsValid()) {
        return false;
    }
    // false makes the name an exact type name, not a pattern.
    return category.AddTypeSummary(lldb::SBTypeNameSpecifier(typeName, false), summary);
}

bool LLDBApiDebugger::CharSummaryProvider(lldb::SBValue value, lldb::SBTypeSummaryOptions, lldb::SBStream& stream)
{
    if (!value.IsValid()) {
        LOGI("SBValue invalid !");
        return false;
    }
    lldb::SBType type = value.GetType();
    if (!type.IsValid()) {
        LOGI("SBType invalid !");
        return false;
    }
    const char* text = value.GetValue();
    text = text != nullptr ? text : "";
    // For unsigned char 65 with text 'A', "%u %s" prints 65 'A'. Plain char has its own basic
    // type, so it takes the default branch and returns false.
    switch (type.GetBasicType()) {
        case lldb::eBasicTypeUnsignedChar:
            stream.Printf("%u %s", static_cast<uint32_t>(value.GetValueAsUnsigned(0)), text);
            return true;
        case lldb::eBasicTypeSignedChar:
            stream.Printf("%d %s", static_cast<int32_t>(value.GetValueAsSigned(0)), text);
            return true;
        default:
            return false;
    }
}

}  // namespace Dap

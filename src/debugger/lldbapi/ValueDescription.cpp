/*
 * Builds the text a client sees for a debuggee value. GetValueDescription goes through
 * GetChildrenSummary, which picks by shape: pointers and childless values get LLDB's value text
 * and summary, arrays their element count, registers a hexadecimal text, and other values with
 * children their summary or a placeholder. Summary prefers the adapter's own child count over
 * LLDB's summary, so chains read "size=N" like LLDB's containers. The free functions decide from
 * the type name or a "size=N" summary whether children are announced as indexed or named. They
 * also switch the debugger language's LLDB type category, which the constructor resets before any
 * text is built.
 */
#include "debugger/lldbapi/ValueDescription.h"

#include "common/CommonUtils.h"
#include "debugger/lldbapi/ChildCount.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"

namespace Dap {
namespace {

constexpr int32_t LANGUAGE_VELTRO = 1;
// Matches a type name that ends in Array<...>, optionally after a run of non-space characters.
const char* const VELTRO_ARRAY_PATTERN = R"((\S*)?(Array<.+?>$)$)";
// How LLDB sums up a container: "size=3", after the address for a pointer to one.
const char* const ELEMENT_COUNT_PATTERN = "(^| )size=[0-9]+$";

std::optional<std::string> Text(const char* text)
{
    // A null C string becomes nothing, so callers can tell an absent text from an empty one.
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// LLDB's summary under the language; nothing when LLDB has none.
std::optional<std::string> LLDBSummary(lldb::SBValue value, lldb::LanguageType language)
{
    lldb::SBStream stream;
    lldb::SBTypeSummaryOptions options;
    options.SetLanguage(language);
    value.GetSummary(stream, options);
    // Null stream data is taken as LLDB having no summary under the language.
    if (stream.GetData() == nullptr) {
        return std::nullopt;
    }
    return std::string(stream.GetData(), stream.GetSize());
}

}  // namespace

ValueDescription::ValueDescription(lldb::SBValue described, const std::shared_ptr<LLDBApiDebugger>& debugger)
    : value(std::move(described)), language(static_cast<lldb::LanguageType>(debugger->lldbLanguage))
{
    // EnableLanguageCategory can leave the category switched otherwise, so it is put back before
    // any formatter output is read.
    RestoreLanguageCategory(*debugger);
}

bool ValueDescription::GetValueDescription(std::string& out)
{
    // Only this path reports false; every other case yields some text, at worst the placeholder.
    if (!value.IsValid() || value.GetError().Fail()) {
        out = ErrorText();
        return false;
    }
    // An empty summary of a value with children lands here and is shown as "{...}".
    if (!GetChildrenSummary(out)) {
        out = fallbackText;
    }
    return true;
}

bool ValueDescription::GetChildrenSummary(std::string& out)
{
    const uint32_t children = ChildCount(value);
    lldb::SBType type = value.GetType();
    if (children != 0 && type.IsPointerType()) {
        return GetValueAndSummary(out, defaultText);
    }
    if (children != 0 && type.IsArrayType()) {
        // An array shows only its element count, e.g. "[3]" for int[3], without reading any
        // element.
        out = "[" + std::to_string(children) + "]";
        return true;
    }
    if (children != 0) {
        // An empty fallback makes an empty result possible, which sends the caller to "{...}".
        GetValueAndSummary(out, "");
        return !out.empty();
    }
    // Childless registers go through GetValueText so they read as hex, not as decimal numbers.
    if (value.GetValueType() == lldb::eValueTypeRegister) {
        return GetValueText(out, defaultText);
    }
    return GetValueAndSummary(out, defaultText);
}

bool ValueDescription::GetValueAndSummary(std::string& out, const std::string& fallback)
{
    if (!value.IsValid()) {
        out = ErrorText();
        return false;
    }
    const std::optional<std::string> valueText = Text(value.GetValue());
    const std::optional<std::string> summary = Summary();
    // A value with neither value text nor summary reads "error: No value" and still counts as
    // described.
    if (!valueText && !summary) {
        out = "error: No value";
    } else if (summary && !summary->empty()) {
        lldb::SBTypeSummary typeSummary = value.GetTypeSummary();
        const bool printsValue = typeSummary.IsValid() && typeSummary.DoesPrintValue(value);
        // The value text is put in front only when the summary's formatter prints the value, e.g.
        // "0x1000 size=3" for a pointer to a three-element container; otherwise the summary stands
        // alone.
        out = printsValue && valueText && !valueText->empty() ? *valueText + " " + *summary : *summary;
    } else {
        out = valueText.value_or("");
        out = out.empty() ? fallback : out;
    }
    return true;
}

// Registers are shown in hexadecimal, as wide as the register.
bool ValueDescription::GetValueText(std::string& out, const std::string& fallback)
{
    if (!value.IsValid()) {
        out = ErrorText();
        return false;
    }
    const std::optional<std::string> valueText = Text(value.GetValue());
    const std::optional<std::string> summary = Summary();
    int64_t number = 0;
    // Value text already in hexadecimal is kept as LLDB gives it.
    if (valueText && CommonUtils::StartsWith(*valueText, "0x")) {
        out = *valueText;
    } else if (valueText && summary && CommonUtils::StrToInt64(*summary, number)) {
        // A decimal summary is turned into hex with two digits per byte of the register, e.g.
        // eight digits for a four-byte register.
        out = CommonUtils::ToHexString(static_cast<uint64_t>(number), static_cast<int>(2 * value.GetByteSize()), false);
    } else {
        out = valueText ? *valueText : summary.value_or("");
    }
    out = out.empty() ? fallback : out;
    return true;
}

std::string ValueDescription::ErrorText()
{
    return Text(value.GetError().GetCString()).value_or("");
}

// A chain whose count the adapter gives is summed up as LLDB sums up the others.
std::optional<std::string> ValueDescription::Summary()
{
    // The adapter's count wins, so an adapter-read chain is never summed up by LLDB's formatter.
    if (const std::optional<uint32_t> count = AdapterChildCount(value)) {
        return "size=" + std::to_string(*count);
    }
    return LLDBSummary(value, language);
}

bool IsArrayLike(lldb::SBValue value, int32_t adapterLanguage)
{
    const char* typeName = value.GetTypeName();
    // The Array<...> name test applies only to that client language; any other falls to LLDB's
    // array test.
    if (adapterLanguage == LANGUAGE_VELTRO && typeName != nullptr &&
        CommonUtils::RegexSearch(typeName, VELTRO_ARRAY_PATTERN)) {
        return true;
    }
    return value.GetType().IsArrayType();
}

bool HoldsElements(lldb::SBValue value, lldb::LanguageType language)
{
    // Only a value with formatter-made children can hold elements.
    if (!value.IsSynthetic()) {
        return false;
    }
    if (AdapterChildCount(value)) {
        return true;
    }
    const std::optional<std::string> summary = LLDBSummary(value, language);
    // The count must end the summary, e.g. "size=3" or "0x1000 size=3", but not "size=3 items".
    return summary && CommonUtils::RegexSearch(*summary, ELEMENT_COUNT_PATTERN);
}

bool AnnouncesIndexed(lldb::SBValue value, const LLDBApiDebugger& debugger)
{
    return IsArrayLike(value, debugger.adapterLanguage) ||
        HoldsElements(value, static_cast<lldb::LanguageType>(debugger.lldbLanguage));
}

void EnableLanguageCategory(LLDBApiDebugger& debugger, bool enabled)
{
    // Switching a category drops LLDB's formatter caches, so only a real change is made.
    lldb::SBTypeCategory category =
        debugger.sbDebugger.GetCategory(static_cast<lldb::LanguageType>(debugger.lldbLanguage));
    if (category.GetEnabled() != enabled) {
        category.SetEnabled(enabled);
    }
}

void RestoreLanguageCategory(LLDBApiDebugger& debugger)
{
    // The category is on exactly when noVisualSTL is off.
    EnableLanguageCategory(debugger, !debugger.settings.noVisualSTL);
}

}  // namespace Dap

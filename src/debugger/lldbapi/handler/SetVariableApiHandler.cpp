#include "debugger/lldbapi/handler/SetVariableApiHandler.h"

#include <optional>
#include <utility>

#include "common/CommonUtils.h"
#include "debugger/lldbapi/AssignedObject.h"
#include "debugger/lldbapi/ChildCount.h"
#include "debugger/lldbapi/ContainerKeys.h"
#include "debugger/lldbapi/FindValueInFrame.h"
#include "debugger/lldbapi/NumberText.h"
#include "debugger/lldbapi/STLManualParser.h"
#include "debugger/lldbapi/ValueDescription.h"
#include "debugger/lldbapi/ValueReadBack.h"
#include "protocol/InspectionRequests.h"
#include "protocol/InspectionResponses.h"

namespace Dap {
namespace {

constexpr size_t MIN_CHAR_LITERAL = 3;
constexpr int CHAR_VALUES = 256;
const char* const NOT_HELD = "Failed to set variable: the debuggee's memory does not hold this value; LLDB shows a copy.";
const char* const BIT_FIELD = "Failed to set variable: LLDB would overwrite the bit-fields next to this one.";
const char* const CONST_REFERENCE =
    "Failed to set variable: this reference refers to a const object, which cannot be assigned through it.";
const char* const KEY = "Failed to set variable: a key keeps its element's place in its container; changing it would "
                        "break the container.";

// What a reference or a pointer refers to, as a value and as an expression on the
// path of the reference or pointer ("" when that has none); nothing for any other value.
std::optional<std::pair<lldb::SBValue, std::string>> Referent(lldb::SBValue value, const std::string& path)
{
    lldb::SBType type = value.GetType();
    if (!type.IsReferenceType() && !type.IsPointerType()) {
        return std::nullopt;
    }
    const bool named = !path.empty() && type.IsPointerType();
    return std::make_pair(value.Dereference(), named ? "(*" + path + ")" : path);
}

// LLDB writes a bit-field as if it filled its whole storage unit.
bool IsBitField(const ReferenceRecord& record, const std::string& name)
{
    if (record.kind != CHILDREN) {
        return false;
    }
    lldb::SBType type = record.Value().GetType().GetCanonicalType();
    if (type.IsPointerType() || type.IsReferenceType()) {
        type = type.GetPointeeType().GetCanonicalType();
    }
    for (uint32_t index = 0; index < type.GetNumberOfFields(); ++index) {
        lldb::SBTypeMember field = type.GetFieldAtIndex(index);
        const char* fieldName = field.GetName();
        if (field.IsBitfield() && fieldName != nullptr && name == fieldName) {
            return true;
        }
    }
    return false;
}

}  // namespace

LLDBApiDebugger::ResponsePtr SetVariableApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* setVariable = TakeRequest<Protocol::SetVariableRequest>(std::move(taken));
    if (setVariable == nullptr) {
        return Fail<Protocol::SetVariableResponse>("ERROR: SetVariableRequest Pointer conversion failed.");
    }
    const Protocol::SetVariableArguments& args = setVariable->arguments;
    const ReferenceRecord record = debugger->variableReferences.FindReference(args.variablesReference);
    if (record.kind == CHILDREN && AssignsKey(record, args)) {
        return Fail<Protocol::SetVariableResponse>(KEY);
    }
    if (record.kind == CHILDREN && !debugger->settings.noVisualSTL) {
        const std::string path = debugger->variableReferences.GetExpressionPath(args.variablesReference);
        if (IsManualContainer(record.Value())) {
            return SetContainerElementValue(args, record.Value(), path);
        }
        // LLDB lists a deque behind a reference or a pointer, but writes only its copies of the elements.
        const auto referent = Referent(record.Value(), path);
        if (referent && IsReadableContainer(referent->first)) {
            return SetContainerElementValue(args, referent->first, referent->second);
        }
    }
    lldb::SBValue value = FindReferencedVariable(debugger->variableReferences, args.name, args.variablesReference);
    if (!value.IsValid()) {
        return Fail<Protocol::SetVariableResponse>("Could not set variable value, variable name: " + args.name);
    }
    if (IsBitField(record, args.name)) {
        return Fail<Protocol::SetVariableResponse>(BIT_FIELD);
    }
    lldb::SBValue object = AssignedObject(value);
    if (value.GetType().IsReferenceType() && IsConstObject(object)) {
        return Fail<Protocol::SetVariableResponse>(CONST_REFERENCE);
    }
    if (lldb::SBValue payload = STLManualParser::AtomicPayload(object); payload.IsValid()) {
        object = payload;
    }
    const Write write = WriteResolved(object, object.GetFrame(), args.value);
    if (write.outcome == Write::Outcome::REFUSED) {
        return Fail<Protocol::SetVariableResponse>(write.reason.empty() ? "Failed to set variable." : write.reason);
    }
    if (write.outcome == Write::Outcome::NOT_HELD) {
        return Fail<Protocol::SetVariableResponse>(NOT_HELD);
    }
    return CreateSetVariableResult(args.variablesReference, value);
}

// The role of the children of what the reference names in a container's keys: as
// it was listed, or else the container's own.
bool SetVariableApiHandler::AssignsKey(const ReferenceRecord& record, const Protocol::SetVariableArguments& args) const
{
    const KeyRole listed = debugger->variableReferences.GetKeyRole(args.variablesReference);
    return IsKey(listed != KeyRole::NONE ? listed : ContainerKeyRole(record.Value()), args.name);
}

// An atomic, or a deque, queue or stack, whose layout can be read; the children of
// any other are LLDB's own and are set as such.
bool SetVariableApiHandler::IsManualContainer(lldb::SBValue container) const
{
    return STLManualParser::AtomicMember(container).IsValid() || IsReadableContainer(container);
}

bool SetVariableApiHandler::IsReadableContainer(lldb::SBValue container) const
{
    return STLManualParser::IsManualSTLContainer(container) &&
        STLManualParser(lldb::SBFrame(), container, "", debugger->settings.noVisualSTL).GetNumChildren() >= 0;
}

// An element of a deque, queue or stack, or the payload of an atomic, is written in
// place where LLDB takes the resolved text for it (a number, an enumerator, an
// address, a floating-point value); any other is assigned by an expression on the
// container's members in the container's frame, where the new text is resolved first.
LLDBApiDebugger::ResponsePtr SetVariableApiHandler::SetContainerElementValue(
    const Protocol::SetVariableArguments& args, lldb::SBValue container, const std::string& path)
{
    lldb::SBFrame frame = container.GetFrame();
    if (!frame.IsValid()) {
        frame = debugger->sbTarget.GetProcess().GetSelectedThread().GetSelectedFrame();
    }
    STLManualParser parser(frame, container, path, debugger->settings.noVisualSTL);
    const bool atomic = STLManualParser::IsSTLAtomic(container);
    lldb::SBValue element = atomic ? STLManualParser::AtomicPayload(container) : parser.ElementNamed(args.name);
    lldb::SBValue listed = atomic ? STLManualParser::AtomicMember(container) : element;
    if (element.IsValid()) {
        if (std::optional<ResponsePtr> written = WriteInPlace(element, listed, frame, args.value)) {
            return std::move(*written);
        }
    }
    EnableLanguageCategory(*debugger, false);
    lldb::SBValue resolved = FindValueInFrame(frame, args.value);
    std::string text;
    if (!ValueDescription(resolved, debugger).GetValueDescription(text) || text == "unknown") {
        return Fail<Protocol::SetVariableResponse>("\"" + args.value + "\" is a invalid expression!");
    }
    const bool ok = atomic ? parser.SetAtomic(text) : parser.SetSTLChildByName(args.name, text);
    if (!ok) {
        return Fail<Protocol::SetVariableResponse>("Failed to set variable.");
    }
    auto response = std::make_unique<Protocol::SetVariableResponse>();
    response->value = text;
    return Succeed(std::move(response));
}

// The answer shows the element as the variables answer listed it. Nothing when LLDB
// cannot set the element from the resolved text, so that the caller tries an expression.
std::optional<LLDBApiDebugger::ResponsePtr> SetVariableApiHandler::WriteInPlace(lldb::SBValue element,
    lldb::SBValue listed, lldb::SBFrame frame, const std::string& typed)
{
    const Write write = WriteResolved(element, frame, typed);
    if (write.outcome == Write::Outcome::REFUSED) {
        return std::nullopt;
    }
    if (write.outcome == Write::Outcome::NOT_HELD) {
        return Fail<Protocol::SetVariableResponse>(NOT_HELD);
    }
    auto response = std::make_unique<Protocol::SetVariableResponse>();
    ValueDescription(listed, debugger).GetValueDescription(response->value);
    return Succeed(std::move(response));
}

// The debuggee's bytes are read back after the write: LLDB also "writes" a copy it
// made of the value, which the debuggee never sees, and reports as failed a write it
// made (that of a long double).
SetVariableApiHandler::Write SetVariableApiHandler::WriteResolved(lldb::SBValue value, lldb::SBFrame frame,
    const std::string& typed)
{
    const std::string newText = ResolveNewValue(value, frame, typed);
    lldb::SBError error;
    ValueReadBack readBack(value);
    if (!value.SetValueFromCString(newText.c_str(), error)) {
        if (readBack.DebuggeeHoldsNumber(newText)) {
            return {Write::Outcome::HELD, ""};
        }
        const char* reason = error.GetCString();
        return {Write::Outcome::REFUSED, reason != nullptr ? reason : ""};
    }
    return {readBack.DebuggeeHolds() ? Write::Outcome::HELD : Write::Outcome::NOT_HELD, ""};
}

std::string SetVariableApiHandler::ConvertCharLiteral(const std::string& text, bool targetIsUnsigned)
{
    if (text.size() < MIN_CHAR_LITERAL || text.front() != '\'' || text.back() != '\'') {
        return text;
    }
    const std::string inner = text.substr(1, text.size() - 2);
    char code = 0;
    if (inner.size() == 1 && inner[0] != '\\') {
        return std::to_string(static_cast<signed char>(inner[0]));
    }
    if (CommonUtils::ParseSimpleEscape(inner, code)) {
        return std::to_string(code);
    }
    if (CommonUtils::ParseHexEscape(inner, code) || CommonUtils::ParseOctalEscape(inner, code)) {
        int number = static_cast<signed char>(code);
        return std::to_string(number < 0 && targetIsUnsigned ? number + CHAR_VALUES : number);
    }
    return inner;
}

// The text is resolved in the variable's frame, so it may name other variables.
// LLDB is handed a resolved number as a number, any other value as it is shown, an
// enumerator of the value's type as its number, and any other text as it was typed.
std::string SetVariableApiHandler::ResolveNewValue(lldb::SBValue value, lldb::SBFrame frame, const std::string& typed)
{
    std::string text = CommonUtils::Trim(typed, " ", CommonUtils::TRIM_BOTH);
    lldb::SBType type = value.GetType();
    const char* typeName = type.GetName();
    if (typeName != nullptr && std::string(typeName) == "bool" && (text == "true" || text == "false")) {
        text = text == "true" ? "1" : "0";
    }
    const lldb::BasicType basicType = type.GetBasicType();
    if (basicType == lldb::eBasicTypeSignedChar || basicType == lldb::eBasicTypeUnsignedChar) {
        text = ConvertCharLiteral(text, basicType == lldb::eBasicTypeUnsignedChar);
    }
    EnableLanguageCategory(*debugger, false);
    lldb::SBValue resolved = FindValueInFrame(frame, text);
    RestoreLanguageCategory(*debugger);
    if (const std::optional<std::string> number = NumberText(resolved)) {
        return *number;
    }
    if (const std::optional<std::string> number = EnumeratorNumber(value.GetType(), text)) {
        return *number;
    }
    std::string shown;
    const bool described = ValueDescription(resolved, debugger).GetValueDescription(shown);
    return described && shown != "unknown" ? shown : text;
}

// A value with children answers the reference that the variables answer gave it.
LLDBApiDebugger::ResponsePtr SetVariableApiHandler::CreateSetVariableResult(int64_t containerReference,
    lldb::SBValue value)
{
    auto response = std::make_unique<Protocol::SetVariableResponse>();
    ValueDescription(value, debugger).GetValueDescription(response->value);
    const char* typeName = value.GetType().GetName();
    response->type = typeName != nullptr ? typeName : "";
    if (const uint32_t children = ChildCount(value); children != 0) {
        const char* name = value.GetName();
        const int64_t reference =
            debugger->variableReferences.GetChildReferenceId(containerReference, name != nullptr ? name : "");
        response->variablesReference = reference;
        AnnounceChildren(*response, value, *debugger, children);
        debugger->variableReferences.SetReference(reference, CHILDREN, value);
    }
    return Succeed(std::move(response));
}

}  // namespace Dap

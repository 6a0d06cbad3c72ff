#include "debugger/lldbapi/VariablePath.h"

#include <cctype>
#include <limits>

#include "debugger/lldbapi/ChainChildren.h"
#include "debugger/lldbapi/ChildCount.h"
#include "debugger/lldbapi/FindValueInFrame.h"
#include "debugger/lldbapi/STLManualParser.h"

namespace Dap {
namespace {

constexpr uint64_t DECIMAL = 10;

bool IsNameStart(char character)
{
    return std::isalpha(static_cast<unsigned char>(character)) != 0 || character == '_' || character == '$';
}

bool IsNameCharacter(char character)
{
    return IsNameStart(character) || std::isdigit(static_cast<unsigned char>(character)) != 0;
}

// The name that starts at `at`, which is moved past it; empty when none starts there.
std::string ReadName(const std::string& text, size_t& at)
{
    const size_t start = at;
    if (at < text.size() && IsNameStart(text[at])) {
        while (at < text.size() && IsNameCharacter(text[at])) {
            ++at;
        }
    }
    return text.substr(start, at - start);
}

// The decimal index that starts at `at` and its closing bracket, which `at` is moved past.
std::optional<uint32_t> ReadIndex(const std::string& text, size_t& at)
{
    const size_t start = at;
    uint64_t index = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0 &&
        index <= std::numeric_limits<uint32_t>::max()) {
        index = index * DECIMAL + static_cast<uint64_t>(text[at] - '0');
        ++at;
    }
    if (at == start || index > std::numeric_limits<uint32_t>::max() || at >= text.size() || text[at] != ']') {
        return std::nullopt;
    }
    ++at;
    return static_cast<uint32_t>(index);
}

std::optional<VariablePath::Step> ReadStep(const std::string& text, size_t& at)
{
    using Step = VariablePath::Step;
    const bool arrow = text.compare(at, 2, "->") == 0;
    if (arrow || text[at] == '.') {
        at += arrow ? 2 : 1;
        std::string member = ReadName(text, at);
        return member.empty() ? std::nullopt
                              : std::optional<Step>(Step{arrow ? Step::POINTEE_MEMBER : Step::MEMBER, member});
    }
    if (text[at] != '[') {
        return std::nullopt;
    }
    const std::optional<uint32_t> index = ReadIndex(text, ++at);
    return index ? std::optional<Step>(Step{Step::ELEMENT, "", *index}) : std::nullopt;
}

bool IsStructure(lldb::SBType type)
{
    const lldb::TypeClass kind = type.GetCanonicalType().GetTypeClass();
    return kind == lldb::eTypeClassClass || kind == lldb::eTypeClassStruct || kind == lldb::eTypeClassUnion;
}

bool Readable(lldb::SBValue value)
{
    return value.IsValid() && value.GetError().Success();
}

// A reference's object; any other value itself.
lldb::SBValue Referent(lldb::SBValue value)
{
    return value.GetType().GetCanonicalType().IsReferenceType() ? value.Dereference() : value;
}

lldb::SBValue Pointee(lldb::SBValue value)
{
    lldb::SBValue object = Referent(value);
    if (object.GetType().GetCanonicalType().IsPointerType()) {
        return object.Dereference();
    }
    // The formatter of a smart pointer (or an iterator, an optional) offers what it
    // points to under this name.
    return object.IsSynthetic() ? object.GetChildMemberWithName("$$dereference$$") : lldb::SBValue();
}

// A member of the object's own, also of its base classes and anonymous members; the
// member is then shown as any value, with the children its formatter gives it.
lldb::SBValue Member(lldb::SBValue value, const std::string& name)
{
    lldb::SBValue object = Referent(value);
    if (!IsStructure(object.GetType())) {
        return lldb::SBValue();
    }
    lldb::SBValue member = object.GetNonSyntheticValue().GetChildMemberWithName(name.c_str());
    member.SetPreferSyntheticValue(true);
    return member;
}

// Whether the container files its elements by key: a map's [key] looks the key up
// (and may insert it), and a set has no [] at all, while their children are listed
// in key order. A bitset's children are its bits, each at its index.
bool IsKeyed(lldb::SBValue container)
{
    const char* name = container.GetType().GetCanonicalType().GetName();
    const std::string type = name != nullptr ? name : "";
    const std::string templateName = type.substr(0, type.find('<'));
    return templateName.ends_with("map") || (templateName.ends_with("set") && !templateName.ends_with("bitset"));
}

// An element of a deque, queue or stack read from its layout; nothing when the
// layout cannot be read, so that LLDB's children serve.
std::optional<lldb::SBValue> LaidOutElement(lldb::SBValue container, uint32_t index)
{
    STLManualParser parser(lldb::SBFrame(), container, "", false);
    if (parser.GetNumChildren() < 0) {
        return std::nullopt;
    }
    return parser.Element(index);
}

lldb::SBValue Element(lldb::SBValue value, uint32_t index, bool containerView)
{
    lldb::SBValue object = Referent(value);
    lldb::SBType type = object.GetType().GetCanonicalType();
    if (type.IsArrayType()) {
        return index < object.GetNumChildren() ? object.GetChildAtIndex(index) : lldb::SBValue();
    }
    if (containerView && STLManualParser::IsManualSTLContainer(object)) {
        if (std::optional<lldb::SBValue> element = LaidOutElement(object, index)) {
            return *element;
        }
    }
    if (!IsStructure(type) || !object.IsSynthetic() || IsKeyed(object) || index >= ChildCount(object)) {
        return lldb::SBValue();
    }
    lldb::SBValue element = ChildAtIndex(object, index);
    const char* name = element.GetName();
    return name != nullptr && name == "[" + std::to_string(index) + "]" ? element : lldb::SBValue();
}

lldb::SBValue TakeStep(lldb::SBValue value, const VariablePath::Step& step, bool containerView)
{
    switch (step.kind) {
        case VariablePath::Step::MEMBER:
            return Member(value, step.member);
        case VariablePath::Step::POINTEE_MEMBER: {
            lldb::SBValue pointee = Pointee(value);
            return Readable(pointee) ? Member(pointee, step.member) : lldb::SBValue();
        }
        default:
            return Element(value, step.index, containerView);
    }
}

// The variable an expression of the frame names: of two locals of one name, the one
// in the innermost scope.
lldb::SBValue FindInnermost(const lldb::SBFrame& frame, const std::string& name)
{
    lldb::SBFrame searched = frame;
    lldb::SBValue local = searched.FindVariable(name.c_str());
    return local.IsValid() ? local : FindVariableInFrame(frame, name);
}

}  // namespace

std::optional<VariablePath> ParseVariablePath(const std::string& text)
{
    VariablePath path;
    size_t at = 0;
    for (; at < text.size() && text[at] == '*'; ++at) {
        ++path.dereferences;
    }
    path.variable = ReadName(text, at);
    if (path.variable.empty()) {
        return std::nullopt;
    }
    while (at < text.size()) {
        std::optional<VariablePath::Step> step = ReadStep(text, at);
        if (!step) {
            return std::nullopt;
        }
        path.steps.push_back(std::move(*step));
    }
    if (path.steps.empty() && path.dereferences == 0) {
        return std::nullopt;
    }
    return path;
}

lldb::SBValue ReadVariablePath(const lldb::SBFrame& frame, const VariablePath& path, bool containerView)
{
    lldb::SBValue value = FindInnermost(frame, path.variable);
    for (const VariablePath::Step& step : path.steps) {
        if (!Readable(value)) {
            return lldb::SBValue();
        }
        value = TakeStep(value, step, containerView);
    }
    for (int left = path.dereferences; left > 0 && Readable(value); --left) {
        value = Pointee(value);
    }
    return Readable(value) ? value : lldb::SBValue();
}

}  // namespace Dap

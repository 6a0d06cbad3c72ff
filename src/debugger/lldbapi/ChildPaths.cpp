#include "debugger/lldbapi/ChildPaths.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <regex>

#include "common/CommonUtilsString.h"

namespace Dap {
namespace {

// How far below the parent a holding member is looked for: a vector's data pointer
// lies one or two members down, an optional's payload three.
constexpr int MAX_MEMBER_DEPTH = 4;
constexpr size_t MIN_INDEX_NAME = 3;
constexpr uint64_t DECIMAL = 10;

// The index of a child named "[index]".
std::optional<uint64_t> IndexOfName(const std::string& name)
{
    if (name.size() < MIN_INDEX_NAME || name.front() != '[' || name.back() != ']') {
        return std::nullopt;
    }
    uint64_t index = 0;
    for (size_t at = 1; at + 1 < name.size(); ++at) {
        const char digit = name[at];
        if (digit < '0' || digit > '9' || index > (std::numeric_limits<uint64_t>::max() - 9) / DECIMAL) {
            return std::nullopt;
        }
        index = index * DECIMAL + static_cast<uint64_t>(digit - '0');
    }
    return index;
}

// Types are compared by their canonical names: a formatter may make its children
// with a type of another type system than the members'.
std::string CanonicalName(lldb::SBType type)
{
    const char* name = type.GetCanonicalType().GetUnqualifiedType().GetName();
    return name != nullptr ? name : "";
}

bool IsStructure(lldb::SBType type)
{
    const lldb::TypeClass kind = type.GetCanonicalType().GetTypeClass();
    return kind == lldb::eTypeClassClass || kind == lldb::eTypeClassStruct || kind == lldb::eTypeClassUnion;
}

// A base-class part is listed under its type's name, an anonymous member without
// one; their members are named through the object that holds them.
bool IsUnnamedPart(lldb::SBValue member, const char* name)
{
    const char* typeName = member.GetTypeName();
    return name == nullptr || *name == '\0' || (typeName != nullptr && std::strcmp(name, typeName) == 0);
}

// How often name can be reached from object: among its members and those of its unnamed parts.
int CountNamed(lldb::SBValue object, const char* name)
{
    lldb::SBValue raw = object.GetNonSyntheticValue();
    int count = 0;
    for (uint32_t at = 0; IsStructure(raw.GetType()) && at < raw.GetNumChildren(); ++at) {
        lldb::SBValue member = raw.GetChildAtIndex(at);
        const char* memberName = member.GetName();
        if (IsUnnamedPart(member, memberName)) {
            count += CountNamed(member, name);
        } else if (std::strcmp(memberName, name) == 0) {
            ++count;
        }
    }
    return count;
}

// Whether every member that can be reached from part (an unnamed part of owner) is
// named once in owner, so that owner's path and the member's name name it.
bool NamesUniqueIn(lldb::SBValue owner, lldb::SBValue part)
{
    lldb::SBValue raw = part.GetNonSyntheticValue();
    for (uint32_t at = 0; IsStructure(raw.GetType()) && at < raw.GetNumChildren(); ++at) {
        lldb::SBValue member = raw.GetChildAtIndex(at);
        const char* name = member.GetName();
        if (IsUnnamedPart(member, name) ? !NamesUniqueIn(owner, member) : CountNamed(owner, name) != 1) {
            return false;
        }
    }
    return true;
}

// An array whose length the debug information does not give (its type is named
// like char[]) cannot be evaluated.
bool IsOfUnknownLength(lldb::SBType type)
{
    const char* name = type.GetCanonicalType().GetName();
    return type.IsArrayType() && name != nullptr && CommonUtils::EndsWith(name, "[]");
}

// The address of element index of an array that starts at first, or nothing when it overflows.
std::optional<lldb::addr_t> ElementAt(lldb::addr_t first, uint64_t index, uint64_t size)
{
    if (first == LLDB_INVALID_ADDRESS || size == 0 || index > (std::numeric_limits<uint64_t>::max() - first) / size) {
        return std::nullopt;
    }
    return first + index * size;
}

// The raw object behind a parent and the operator that names its members.
std::pair<lldb::SBValue, const char*> RawObject(lldb::SBValue parent)
{
    lldb::SBValue raw = parent.GetNonSyntheticValue();
    lldb::SBType type = raw.GetType();
    if (type.IsPointerType()) {
        return {raw.Dereference(), "->"};
    }
    return {type.IsReferenceType() ? raw.Dereference() : raw, "."};
}

// Looks among the raw members of an object, and their members, for the one that is
// the goal or holds it at its index. A name that the object holds more than once
// (in two base classes) is passed over: the expression would be ambiguous.
class MemberSearch {
public:
    struct Found {
        // The member that is the goal or holds it.
        std::string member;
        // Set when the member holds the goal at its index: a pointer or an array that starts there.
        std::optional<lldb::addr_t> first;
        uint64_t length = 0;
    };

    MemberSearch(lldb::SBValue goal, std::optional<uint64_t> index)
        : address(goal.GetLoadAddress()), size(goal.GetByteSize()), type(CanonicalName(goal.GetType())), index(index)
    {
    }

    std::optional<Found> In(lldb::SBValue object) const
    {
        return address == LLDB_INVALID_ADDRESS || type.empty() ? std::nullopt : Search(object, object, "", 0);
    }

private:
    // owner is the named object whose member names the search compares; object is
    // that owner or one of its unnamed parts.
    std::optional<Found> Search(lldb::SBValue owner, lldb::SBValue object, const std::string& prefix, int depth) const
    {
        lldb::SBValue raw = object.GetNonSyntheticValue();
        if (!IsStructure(raw.GetType())) {
            return std::nullopt;
        }
        const uint32_t count = raw.GetNumChildren();
        for (uint32_t at = 0; at < count; ++at) {
            lldb::SBValue member = raw.GetChildAtIndex(at);
            const char* name = member.GetName();
            if (IsUnnamedPart(member, name)) {
                if (std::optional<Found> found = Search(owner, member, prefix, depth)) {
                    return found;
                }
                continue;
            }
            const std::string path = prefix.empty() ? name : prefix + "." + name;
            std::optional<Found> found = Holds(member, path);
            if (!found && depth + 1 < MAX_MEMBER_DEPTH) {
                found = Search(member, member, path, depth + 1);
            }
            if (found && CountNamed(owner, name) == 1) {
                return found;
            }
        }
        return std::nullopt;
    }

    std::optional<Found> Holds(lldb::SBValue member, const std::string& path) const
    {
        lldb::SBType memberType = member.GetType().GetCanonicalType();
        if (index && memberType.IsPointerType() && CanonicalName(memberType.GetPointeeType()) == type) {
            lldb::SBError error;
            const lldb::addr_t first = member.GetValueAsUnsigned(error, 0);
            if (error.Success() && first != 0 && ElementAt(first, *index, size) == address) {
                return Found{path, first, std::numeric_limits<uint64_t>::max()};
            }
        }
        if (index && memberType.IsArrayType() && CanonicalName(memberType.GetArrayElementType()) == type) {
            const lldb::addr_t first = member.GetLoadAddress();
            const uint64_t length = size != 0 ? memberType.GetByteSize() / size : 0;
            if (*index < length && ElementAt(first, *index, size) == address) {
                return Found{path, first, length};
            }
        }
        if (member.GetLoadAddress() == address && CanonicalName(memberType) == type) {
            return Found{path, std::nullopt, 0};
        }
        return std::nullopt;
    }

    lldb::addr_t address;
    uint64_t size;
    std::string type;
    std::optional<uint64_t> index;
};

bool SameDeclaration(lldb::SBValue one, lldb::SBValue other)
{
    lldb::SBDeclaration first = one.GetDeclaration();
    lldb::SBDeclaration second = other.GetDeclaration();
    return first.IsValid() && second.IsValid() && first.GetFileSpec() == second.GetFileSpec() &&
        first.GetLine() == second.GetLine() && first.GetColumn() == second.GetColumn();
}

// Whether an expression in frame that names the variable of a scope by its name
// reaches that variable: a local that an inner one of the same name hides is
// reached by none, and so are globals that share their name (instances of a
// variable template are listed without their template arguments).
bool NameReaches(lldb::SBFrame frame, lldb::SBValue variable, const std::string& name)
{
    lldb::SBValue local = frame.FindVariable(name.c_str());
    if (local.IsValid() && !SameDeclaration(local, variable)) {
        return false;
    }
    const lldb::ValueType kind = variable.GetValueType();
    if (kind != lldb::eValueTypeVariableGlobal && kind != lldb::eValueTypeVariableStatic) {
        return true;
    }
    const std::string global = name.starts_with("::") ? name.substr(2) : name;
    constexpr uint32_t SECOND = 2;
    return frame.GetThread().GetProcess().GetTarget().FindGlobalVariables(global.c_str(), SECOND).GetSize() < SECOND;
}

bool IsNameCharacter(char character)
{
    return std::isalnum(static_cast<unsigned char>(character)) != 0 || character == '_' || character == '$';
}

// Whether an '=' after these two characters (blanks left out) completes a
// comparison (==, !=, <=, >=, <=>) rather than an assignment (=, +=, <<=, ...).
bool EndsComparison(char before, char beforeThat)
{
    return before == '=' || before == '!' || ((before == '<' || before == '>') && beforeThat != before);
}

// Whether evaluating the expression may change the program: it increments,
// decrements, assigns or calls (an opening parenthesis after a name, a closing
// bracket or a template's closing angle). Text in quotes is passed over; an
// unclosed quote hides what follows and counts as a change.
bool MayChangeProgram(const std::string& expression)
{
    char quote = 0;
    char before = 0;
    char beforeThat = 0;
    for (size_t at = 0; at < expression.size(); ++at) {
        const char character = expression[at];
        if (quote != 0) {
            at += character == '\\' ? 1 : 0;
            quote = character == quote ? 0 : quote;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(character)) != 0) {
            continue;
        }
        const char next = at + 1 < expression.size() ? expression[at + 1] : '\0';
        const bool step = (character == '+' || character == '-') && next == character;
        const bool assignment = character == '=' && next != '=' && !EndsComparison(before, beforeThat);
        const bool call =
            character == '(' && (IsNameCharacter(before) || before == ')' || before == ']' || before == '>');
        if (step || assignment || call) {
            return true;
        }
        quote = character == '"' || character == '\'' ? character : '\0';
        beforeThat = before;
        before = character;
    }
    return quote != 0;
}

}  // namespace

std::optional<std::string> ExpressionRootPath(const std::string& expression)
{
    if (MayChangeProgram(expression)) {
        return std::nullopt;
    }
    static const std::regex MEMBER_CHAIN(
        R"((::)?[A-Za-z_$][\w$]*(::[A-Za-z_$][\w$]*)*((\.|->)[A-Za-z_$][\w$]*|\[[0-9]+\])*)");
    return std::regex_match(expression, MEMBER_CHAIN) ? expression : "(" + expression + ")";
}

ChildPathFinder::ChildPathFinder(lldb::SBValue parent, std::optional<std::string> parentPath, lldb::SBFrame frame)
    : parent(std::move(parent)), parentPath(std::move(parentPath)), frame(std::move(frame))
{
}

ChildPath ChildPathFinder::Find(lldb::SBValue child, const std::string& name)
{
    if (!parentPath || (!parent.IsValid() && !NameReaches(frame, child, name))) {
        return {};
    }
    if (!formatterChildren) {
        formatterChildren = parent.IsValid() && parent.IsSynthetic();
    }
    if (*formatterChildren) {
        std::optional<std::string> held = FindHeld(child, name);
        return {held, held};
    }
    return FindMember(child, name);
}

// A child of the parent's own: a member, an element of an array, the pointee of a
// pointer or, for a pointer to an object, a member of the pointee.
ChildPath ChildPathFinder::FindMember(lldb::SBValue child, const std::string& name)
{
    const bool pointer = parent.IsValid() && parent.GetType().IsPointerType();
    const std::string object = pointer ? "(*" + *parentPath + ")" : *parentPath;
    if (IsUnnamedPart(child, name.c_str())) {
        const bool unique = !parent.IsValid() || NamesUniqueIn(pointer ? parent.Dereference() : parent, child);
        return {std::nullopt, unique ? std::optional<std::string>(object) : std::nullopt};
    }
    if (IsOfUnknownLength(child.GetType())) {
        return {};
    }
    if (pointer && name.front() == '*') {
        return {object, object};
    }
    // The elements of a pointer to an array are its pointee's: (*p)[1].
    if (pointer && name.front() == '[') {
        return {object + name, object + name};
    }
    const char* separator = pointer ? "->" : (name.front() == '[' ? "" : ".");
    std::string path = parentPath->empty() ? name : *parentPath + separator + name;
    return {path, path};
}

// A child that a formatter made, named through the raw member that holds it. The
// indexed children of one parent are held by one member, found with the first.
std::optional<std::string> ChildPathFinder::FindHeld(lldb::SBValue child, const std::string& name)
{
    const std::optional<uint64_t> index = IndexOfName(name);
    if (index && holder) {
        const Holder* held = holder->has_value() ? &holder->value() : nullptr;
        const bool inHolder = held != nullptr && *index < held->length &&
            ElementAt(held->first, *index, held->elementSize) == child.GetLoadAddress() &&
            CanonicalName(child.GetType()) == held->elementType;
        return inHolder ? std::optional<std::string>(held->path + name) : std::nullopt;
    }
    auto [object, separator] = RawObject(parent);
    const std::optional<MemberSearch::Found> found = MemberSearch(child, index).In(object);
    if (!found) {
        if (index) {
            holder.emplace(std::nullopt);
        }
        return std::nullopt;
    }
    const std::string path = *parentPath + separator + found->member;
    if (!found->first) {
        return path;
    }
    holder.emplace(Holder{path, *found->first, child.GetByteSize(), found->length, CanonicalName(child.GetType())});
    return path + name;
}

}  // namespace Dap

#include "debugger/lldbapi/handler/VariablesApiHandler.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <tuple>

#include "common/CommonUtils.h"
#include "common/Log.h"
#include "debugger/lldbapi/ChainChildren.h"
#include "debugger/lldbapi/ChildCount.h"
#include "debugger/lldbapi/ContainerKeys.h"
#include "debugger/lldbapi/ContainerNodes.h"
#include "debugger/lldbapi/ContiguousChildren.h"
#include "debugger/lldbapi/STLManualParser.h"
#include "debugger/lldbapi/TreeChildren.h"
#include "debugger/lldbapi/ValueDescription.h"
#include "protocol/InspectionRequests.h"
#include "protocol/InspectionResponses.h"

namespace Dap {
namespace {

// The filter of the Locals scope: arguments and locals pass without a type test.
constexpr lldb::ValueType NO_TYPE_TEST = lldb::eValueTypeVariableLocal;
constexpr int ADDRESS_DIGITS = 16;
// The most children one answer holds: more are to be asked for in pages.
constexpr int64_t MAX_CHILDREN_PER_ANSWER = 1000000;

// The time one answer may take to walk nodes, and to ask LLDB for children after
// the first one.
constexpr std::chrono::seconds ANSWER_TIME = ContainerNodes::WALK_TIME;

// The children [begin, end) of total that the window [start, start + count) holds:
// count 0 reaches to the last child, a negative count holds none, and the window's
// part before the first child or past the last names children that do not exist.
// Every start and count a client can send is taken whole, without overflow.
struct ChildRange {
    int64_t begin;
    int64_t end;

    int64_t Size() const { return end - begin; }
};

ChildRange RangeOf(int64_t total, int64_t start, int64_t count)
{
    const int64_t begin = std::clamp<int64_t>(start, 0, total);
    if (count < 0) {
        return {begin, begin};
    }
    // start + count cannot overflow when start is negative, nor below total - start.
    const bool toTheLast = count == 0 || (start >= 0 && count >= total - start);
    const int64_t end = toTheLast ? total : std::clamp<int64_t>(start + count, begin, total);
    return {begin, end};
}

std::string TooManyChildren(int64_t children)
{
    return "ERROR: " + std::to_string(children) + " children are more than one answer may hold (" +
        std::to_string(MAX_CHILDREN_PER_ANSWER) + "); ask for them in pages.";
}

std::string NameOf(lldb::SBValue value)
{
    const char* name = value.GetName();
    return name != nullptr ? name : "";
}

// The path that the children of a listed reference are named from: a child's own,
// or "" for the variables of a scope, named by their names. Registers get none:
// the program has no variable "rax", and "$rax" is shown otherwise than the register.
std::optional<std::string> ScopePath(ReferenceKind kind, std::optional<std::string> childPath)
{
    if (kind == CHILDREN) {
        return childPath;
    }
    return kind == REGISTERS ? std::nullopt : std::optional<std::string>("");
}

// The keys of the references of values listed under one parent. A name that repeats
// is the key only of the value that a lookup by that name finds; the others of that
// name get it with "#" and their count from that value (#1 next to it, then #2...).
// In a frame's scope the lookup finds the innermost variable, which comes last.
std::vector<std::string> ReferenceKeys(const std::vector<lldb::SBValue>& values, bool lookupFindsLast)
{
    std::vector<std::string> keys(values.size());
    std::map<std::string, int> seen;
    for (size_t at = 0; at < values.size(); ++at) {
        const size_t index = lookupFindsLast ? values.size() - 1 - at : at;
        const std::string name = NameOf(values[index]);
        const int repeats = seen[name]++;
        keys[index] = repeats == 0 ? name : name + "#" + std::to_string(repeats);
    }
    return keys;
}

// A child is keyed by its name, one without a name (an anonymous union or struct,
// the only children whose names repeat) by its place.
std::string ChildKey(lldb::SBValue child, int64_t index)
{
    const std::string name = NameOf(child);
    return name.empty() ? "#" + std::to_string(index) : name;
}

std::optional<Protocol::Source> DeclaredSource(lldb::SBDeclaration declaration)
{
    lldb::SBFileSpec file = declaration.GetFileSpec();
    if (file.GetFilename() == nullptr || file.GetDirectory() == nullptr) {
        return std::nullopt;
    }
    Protocol::Source source;
    source.path = CommonUtils::ReplaceAll(file.GetDirectory(), "\\", "/") + "/" + file.GetFilename();
    return source;
}

bool IsFunctionPointer(lldb::SBType type)
{
    return type.IsPointerType() && type.GetPointeeType().IsFunctionType();
}

}  // namespace

LLDBApiDebugger::ResponsePtr VariablesApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* variables = TakeRequest<Protocol::VariablesRequest>(std::move(taken));
    if (variables == nullptr) {
        return Fail<Protocol::VariablesResponse>("ERROR: VariablesRequest Pointer conversion failed.");
    }
    const Protocol::VariablesArguments& args = variables->arguments;
    variablesReference = args.variablesReference;
    const ReferenceRecord record = debugger->variableReferences.FindReference(variablesReference);
    parentPath = ScopePath(record.kind, debugger->variableReferences.FindExpressionPath(variablesReference));
    childPaths.emplace(record.Value(), parentPath, record.Frame());
    keyRole = debugger->variableReferences.GetKeyRole(variablesReference);
    // A reference's children are all indexed or all named: a filter of the other kind lists none.
    if (args.filter && record.kind != FRAME &&
        (*args.filter == Protocol::VariablesFilter::INDEXED) != ListsElements(record)) {
        return GenerateVariablesResponse(Variables());
    }
    switch (record.kind) {
        case LOCALS:
            return GenerateVariablesResponse(GetLocals(record.Frame()));
        case STATICS:
            return GenerateVariablesResponse(GetStatics(record.Frame()));
        case GLOBALS:
            return GenerateVariablesResponse(GetGlobals(record.Frame()));
        case REGISTERS:
            return GenerateVariablesResponse(GetRegisterVariables(record.Frame()));
        case CHILDREN:
            return GenerateChildrenResponse(
                GetValueChildren(record.Value(), args.start.value_or(0), args.count.value_or(0)));
        default:
            return Fail<Protocol::VariablesResponse>("ERROR: container type is not supported.");
    }
}

LLDBApiDebugger::ResponsePtr VariablesApiHandler::GenerateVariablesResponse(Variables variables)
{
    auto response = std::make_unique<Protocol::VariablesResponse>();
    response->variables = std::move(variables);
    return Succeed(std::move(response));
}

LLDBApiDebugger::ResponsePtr VariablesApiHandler::GenerateChildrenResponse(Listing children)
{
    if (const auto* refusal = std::get_if<std::string>(&children)) {
        return Fail<Protocol::VariablesResponse>(*refusal);
    }
    return GenerateVariablesResponse(std::move(std::get<Variables>(children)));
}

Protocol::Variable VariablesApiHandler::CreateVariable(lldb::SBValue value, const std::string& key)
{
    if (value.IsValid() && !debugger->settings.noVisualSTL && STLManualParser::IsManualSTLContainer(value)) {
        return CreateContainerVariable(value, key);
    }
    return CreatePlainVariable(value, key);
}

// A child with children of its own gets a reference drawn for its key under the
// listed reference, and its expression path for its children's evaluate names.
Protocol::Variable VariablesApiHandler::CreatePlainVariable(lldb::SBValue value, const std::string& key)
{
    Protocol::Variable variable;
    variable.declaredLine = -1;
    variable.isVarCreated = true;
    if (!value.IsValid()) {
        return variable;
    }
    const char* name = value.GetName();
    variable.name = name != nullptr ? name : "";
    lldb::SBDeclaration declaration = value.GetDeclaration();
    variable.declaredLine = declaration.GetLine();
    variable.declaredSource = DeclaredSource(declaration);
    const char* displayType = value.GetDisplayTypeName();
    if (value.GetValueType() != lldb::eValueTypeRegisterSet && displayType != nullptr) {
        variable.type = displayType;
    }
    ValueDescription(value, debugger).GetValueDescription(variable.value);
    variable.memoryAddress = CommonUtils::ToHexString(value.GetLoadAddress(), ADDRESS_DIGITS, false);
    const ChildPath path = childPaths->Find(value, variable.name);
    variable.evaluateName = path.evaluateName;
    if (const uint32_t children = ChildCount(value); children != 0) {
        variable.variablesReference = KeepChildReference(value, key, path);
        AnnounceChildren(variable, value, *debugger, children);
    }
    if (IsFunctionPointer(value.GetType())) {
        const char* address = value.GetValue();
        variable.memoryReference = address != nullptr ? address : "";
    }
    return variable;
}

// A child shown like its sibling: the pattern's fields with the child's own name,
// address, evaluate name and child reference.
Protocol::Variable VariablesApiHandler::CreateSiblingVariable(const Protocol::Variable& pattern, lldb::SBValue value,
    const std::string& name, lldb::addr_t address)
{
    Protocol::Variable variable = pattern;
    variable.name = name;
    variable.memoryAddress = CommonUtils::ToHexString(address, ADDRESS_DIGITS, false);
    const ChildPath path = childPaths->Find(value, variable.name);
    variable.evaluateName = path.evaluateName;
    if (pattern.variablesReference != 0) {
        variable.variablesReference = KeepChildReference(value, variable.name, path);
    }
    return variable;
}

// The reference of a listed child with children of its own, drawn for its key under
// the listed reference, with the value, the path of its children and its role in a
// container's keys behind it.
int64_t VariablesApiHandler::KeepChildReference(lldb::SBValue value, const std::string& key, const ChildPath& path)
{
    VariableReferenceStore& store = debugger->variableReferences;
    const int64_t reference = store.GetChildReferenceId(variablesReference, key);
    store.SetReference(reference, CHILDREN, value);
    if (path.childrenPath) {
        store.SetExpressionPath(reference, *path.childrenPath);
    }
    if (const KeyRole role = ChildKeyRole(keyRole, key); role != KeyRole::NONE) {
        store.SetKeyRole(reference, role);
    }
    return reference;
}

// A deque, queue or stack shows its element count, its elements being its indexed
// children; one whose layout cannot be read is shown as LLDB presents it.
Protocol::Variable VariablesApiHandler::CreateContainerVariable(lldb::SBValue value, const std::string& key)
{
    Protocol::Variable variable = CreatePlainVariable(value, key);
    const std::optional<std::string> path = childPaths->Find(value, variable.name).childrenPath;
    const int32_t size =
        STLManualParser(lldb::SBFrame(), value, path.value_or(""), debugger->settings.noVisualSTL).GetNumChildren();
    if (size < 0) {
        return variable;
    }
    variable.value = "size=" + std::to_string(size);
    variable.namedVariables.reset();
    variable.indexedVariables.reset();
    if (size == 0) {
        variable.variablesReference = 0;
        return variable;
    }
    VariableReferenceStore& store = debugger->variableReferences;
    if (variable.variablesReference == 0) {
        variable.variablesReference = store.GetChildReferenceId(variablesReference, key);
        if (path) {
            store.SetExpressionPath(variable.variablesReference, *path);
        }
    }
    store.SetReference(variable.variablesReference, CHILDREN, value);
    variable.indexedVariables = size;
    return variable;
}

// With the default settings the Locals scope leaves out the locals declared on the
// current line or later: they are not initialised yet. Arguments are always listed,
// also those of a function or lambda written on one line. Code without a line (line
// 0, such as a jump the compiler made) hides nothing: no line tells what is declared.
VariablesApiHandler::Variables VariablesApiHandler::GetFrameVariables(lldb::SBFrame frame, lldb::SBValueList list,
    lldb::ValueType filter)
{
    std::vector<lldb::SBValue> values;
    for (uint32_t index = 0; list.IsValid() && index < list.GetSize(); ++index) {
        lldb::SBValue value = list.GetValueAtIndex(index);
        if (value.IsValid() && value.GetName() != nullptr &&
            (filter == NO_TYPE_TEST || filter == value.GetValueType())) {
            values.push_back(value);
        }
    }
    const std::vector<std::string> keys = ReferenceKeys(values, filter == NO_TYPE_TEST);
    const int64_t currentLine = frame.GetLineEntry().GetLine();
    const bool hideLater = debugger->settings.hideLaterLocals && filter == NO_TYPE_TEST && currentLine != 0;
    Variables variables;
    for (size_t index = 0; index < values.size(); ++index) {
        Protocol::Variable variable = CreateVariable(values[index], keys[index]);
        if (hideLater && values[index].GetValueType() == lldb::eValueTypeVariableLocal && variable.declaredLine &&
            *variable.declaredLine >= currentLine) {
            continue;
        }
        variables.push_back(std::move(variable));
    }
    return variables;
}

VariablesApiHandler::Variables VariablesApiHandler::GetLocals(lldb::SBFrame frame)
{
    return GetFrameVariables(frame, frame.GetVariables(true, true, false, true), NO_TYPE_TEST);
}

VariablesApiHandler::Variables VariablesApiHandler::GetStatics(lldb::SBFrame frame)
{
    return GetFrameVariables(frame, frame.GetVariables(false, false, true, true), lldb::eValueTypeVariableStatic);
}

VariablesApiHandler::Variables VariablesApiHandler::GetGlobals(lldb::SBFrame frame)
{
    return GetFrameVariables(frame, frame.GetVariables(false, false, true, true), lldb::eValueTypeVariableGlobal);
}

VariablesApiHandler::Variables VariablesApiHandler::GetRegisterVariables(lldb::SBFrame frame)
{
    return GetFrameVariables(frame, frame.GetRegisters(), lldb::eValueTypeRegisterSet);
}

// Whether the children listed for the reference are the elements of its value, which
// the client was told of as indexed; those of a scope are named.
bool VariablesApiHandler::ListsElements(const ReferenceRecord& record)
{
    if (record.kind != CHILDREN) {
        return false;
    }
    const lldb::SBValue value = record.Value();
    const bool noVisualSTL = debugger->settings.noVisualSTL;
    if (!noVisualSTL && STLManualParser::IsManualSTLContainer(value) &&
        STLManualParser(lldb::SBFrame(), value, "", noVisualSTL).GetNumChildren() >= 0) {
        return true;
    }
    return AnnouncesIndexed(value, *debugger);
}

// The children of a container of nodes are not asked of LLDB, whose formatters walk
// its nodes from the first to every child: those its nodes do not hold, or whose
// elements cannot be made from them, are listed as its raw members instead.
VariablesApiHandler::Listing VariablesApiHandler::GetValueChildren(lldb::SBValue value, int64_t start, int64_t count)
{
    if (!debugger->settings.noVisualSTL && STLManualParser::IsManualSTLContainer(value)) {
        if (std::optional<Listing> elements = GetContainerChildren(value, start, count)) {
            return std::move(*elements);
        }
    }
    const std::optional<uint32_t> adapterCount = AdapterChildCount(value);
    const int64_t total = adapterCount ? *adapterCount : value.GetNumChildren();
    const ChildRange range = RangeOf(total, start, count);
    ContainerNodes nodes(value, static_cast<uint64_t>(total), static_cast<uint64_t>(range.begin),
        static_cast<uint64_t>(range.end), std::chrono::steady_clock::now() + ANSWER_TIME);
    if (!nodes.Hold()) {
        return GetRawChildren(value, start, count);
    }
    if (range.Size() > MAX_CHILDREN_PER_ANSWER) {
        return TooManyChildren(range.Size());
    }
    if (range.Size() == 0) {
        return Variables();
    }
    if (nodes.Known() && keyRole == KeyRole::NONE) {
        keyRole = ContainerKeyRole(value);
        debugger->variableReferences.SetKeyRole(variablesReference, keyRole);
    }
    const auto [all, from, to] = std::tuple(static_cast<uint32_t>(total), static_cast<uint32_t>(range.begin),
        static_cast<uint32_t>(range.end));
    if (std::optional<Variables> page = ReadNodeChildren(value, nodes, all, from, to, !adapterCount)) {
        return std::move(*page);
    }
    return nodes.Known() ? GetRawChildren(value, start, count) : ListChildren(value, range.begin, range.end);
}

// The children of a container of nodes read from them, or those of any other value
// read from contiguous memory; nothing where they cannot be read so.
std::optional<VariablesApiHandler::Variables> VariablesApiHandler::ReadNodeChildren(lldb::SBValue value, ContainerNodes& nodes, uint32_t total,
    uint32_t begin, uint32_t end, bool askLLDB)
{
    const MakeVariable makeVariable = [this](lldb::SBValue child) { return CreateVariable(child, NameOf(child)); };
    const MakeSiblingVariable makeSibling = [this](const Protocol::Variable& pattern, lldb::SBValue child,
                                                   const std::string& name, lldb::addr_t address) {
        return CreateSiblingVariable(pattern, child, name, address);
    };
    if (std::optional<OrderedTree>& tree = nodes.Tree()) {
        return ReadTreeChildren(value, *tree, total, begin, end, makeVariable, makeSibling);
    }
    if (std::optional<NodeChain>& chain = nodes.Chain()) {
        return ReadChainChildren(value, *chain, nodes.PageNodes(), begin, askLLDB, makeVariable, makeSibling);
    }
    return nodes.Known() ? std::nullopt : ReadContiguousChildren(value, total, begin, end, makeVariable);
}

// The members of the container's own layout, named as those of any object.
VariablesApiHandler::Variables VariablesApiHandler::GetRawChildren(lldb::SBValue value, int64_t start, int64_t count)
{
    lldb::SBValue raw = value.GetNonSyntheticValue();
    childPaths.emplace(raw, parentPath);
    const ChildRange range = RangeOf(raw.GetNumChildren(), start, count);
    return ListChildren(raw, range.begin, range.end);
}

// LLDB makes each child on its own, some in time that grows with the child's index
// (it walks to the first one asked for, and on from there): no more are asked for
// once the answer's time has passed since the first one.
VariablesApiHandler::Variables VariablesApiHandler::ListChildren(lldb::SBValue value, int64_t begin, int64_t end)
{
    Variables variables;
    variables.reserve(static_cast<size_t>(std::max<int64_t>(end - begin, 0)));
    std::optional<std::chrono::steady_clock::time_point> deadline;
    for (int64_t index = begin; index < end; ++index) {
        if (deadline && std::chrono::steady_clock::now() >= *deadline) {
            LOGW("children ", index, " to ", end - 1, " of a ", value.GetDisplayTypeName(),
                " are left out of the answer: LLDB took its time for the ones before");
            break;
        }
        lldb::SBValue child = value.GetChildAtIndex(static_cast<uint32_t>(index));
        if (child.IsValid()) {
            variables.push_back(CreateVariable(child, ChildKey(child, index)));
        }
        if (!deadline) {
            deadline = std::chrono::steady_clock::now() + ANSWER_TIME;
        }
    }
    return variables;
}

// The elements are named [i] and carry their element texts as evaluate names. Nothing
// when the layout cannot be read: the children are then LLDB's own.
std::optional<VariablesApiHandler::Listing> VariablesApiHandler::GetContainerChildren(lldb::SBValue value,
    int64_t start, int64_t count)
{
    STLManualParser parser(lldb::SBFrame(), value, parentPath.value_or(""), debugger->settings.noVisualSTL);
    const int64_t total = parser.GetNumChildren();
    if (total < 0) {
        return std::nullopt;
    }
    const ChildRange range = RangeOf(total, start, count);
    if (range.Size() > MAX_CHILDREN_PER_ANSWER) {
        return TooManyChildren(range.Size());
    }
    Variables variables;
    variables.reserve(static_cast<size_t>(range.Size()));
    for (const STLManualParser::ElementRun& run : parser.GetManualSTLChildren(range.begin, range.end)) {
        AppendElements(run, variables);
    }
    return variables;
}

// Integer elements are read from memory a run at a time, any other element is
// described on its own. The element texts name the elements only where the
// container itself is named.
void VariablesApiHandler::AppendElements(const STLManualParser::ElementRun& run, Variables& variables)
{
    const auto count = static_cast<uint32_t>(run.texts.size());
    const MakeVariable makeVariable = [this](lldb::SBValue child) { return CreateVariable(child, NameOf(child)); };
    std::optional<Variables> read = ReadContiguousChildren(run.array, count, 0, count, makeVariable);
    for (uint32_t at = 0; at < count; ++at) {
        lldb::SBValue element = read ? lldb::SBValue() : STLManualParser::RunElement(run, at);
        Protocol::Variable variable =
            read ? std::move((*read)[at]) : CreateVariable(element, NameOf(element));
        variable.name = "[" + std::to_string(run.first + at) + "]";
        variable.evaluateName.reset();
        if (parentPath) {
            variable.evaluateName = run.texts[at];
        }
        if (parentPath && variable.variablesReference != 0) {
            debugger->variableReferences.SetExpressionPath(variable.variablesReference, run.texts[at]);
        }
        variables.push_back(std::move(variable));
    }
}

}  // namespace Dap

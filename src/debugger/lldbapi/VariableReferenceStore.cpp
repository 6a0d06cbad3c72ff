/*
 * Hands out reference ids for children, keyed by parent id and name, so asking again for the same
 * child returns the same id until Clear. Records, per id, what it refers to (a frame for scopes, a
 * value for children), its expression path and its key role. Each map is guarded by the one mutex,
 * so the store can be used from several threads. FindReferencedVariable turns a name under a
 * referenced scope or container back into the LLDB value.
 */
#include "debugger/lldbapi/VariableReferenceStore.h"

#include <optional>

#include "common/CommonUtils.h"
#include "debugger/lldbapi/ChainChildren.h"
#include "debugger/lldbapi/ReferenceId.h"

namespace Dap {
namespace {

// A name such as "[3]": the index, or nothing when the name is no bracketed number.
std::optional<uint32_t> BracketedIndex(const std::string& name)
{
    // "[0]" is the shortest bracketed index: two brackets and one digit.
    constexpr size_t MIN_BRACKETED_INDEX = 3;
    if (name.size() < MIN_BRACKETED_INDEX || name.front() != '[' || name.back() != ']') {
        return std::nullopt;
    }
    int index = 0;
    // The text between the brackets must parse as an integer, e.g. "[12]" gives 12.
    if (!CommonUtils::StrToInt(name.substr(1, name.size() - 2), index)) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(index);
}

}  // namespace

lldb::SBFrame ReferenceRecord::Frame() const
{
    // A record holding a value, or none, yields an invalid frame; Value below works the same way.
    const auto* frame = std::get_if<lldb::SBFrame>(&object);
    return frame != nullptr ? *frame : lldb::SBFrame();
}

lldb::SBValue ReferenceRecord::Value() const
{
    const auto* value = std::get_if<lldb::SBValue>(&object);
    return value != nullptr ? *value : lldb::SBValue();
}

int64_t VariableReferenceStore::GetChildReferenceId(int64_t parentId, const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The placeholder 0 is kept only until the new pair draws the next id from the shared
    // generator; a pair already present keeps its first id.
    auto [entry, inserted] = childIds.try_emplace({parentId, name}, 0);
    if (inserted) {
        entry->second = NextReferenceId(GetReferenceIdGenerator());
    }
    return entry->second;
}

int64_t VariableReferenceStore::GetFrameReferenceId(lldb::SBFrame frame)
{
    // A frame is keyed as "[thread index id,frame id]", e.g. "[1,0]", under parent 0, so the same
    // frame keeps its id as long as the store is not cleared.
    const std::string key =
        "[" + std::to_string(frame.GetThread().GetIndexID()) + "," + std::to_string(frame.GetFrameID()) + "]";
    return GetChildReferenceId(0, key);
}

void VariableReferenceStore::SetReference(int64_t id, ReferenceKind kind,
    std::variant<lldb::SBFrame, lldb::SBValue> object)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A later call for the same id replaces the earlier record.
    records[id] = ReferenceRecord{kind, std::move(object)};
}

ReferenceRecord VariableReferenceStore::FindReference(int64_t id) const
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = records.find(id);
    // An unknown id gives a default-built record.
    return found != records.end() ? found->second : ReferenceRecord{};
}

void VariableReferenceStore::SetExpressionPath(int64_t id, const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex);
    expressionPaths[id] = path;
}

std::string VariableReferenceStore::GetExpressionPath(int64_t id) const
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = expressionPaths.find(id);
    // An unknown id gives an empty path here, whereas FindExpressionPath returns nothing, so
    // callers can tell the two apart.
    return found != expressionPaths.end() ? found->second : std::string();
}

std::optional<std::string> VariableReferenceStore::FindExpressionPath(int64_t id) const
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = expressionPaths.find(id);
    return found != expressionPaths.end() ? std::optional<std::string>(found->second) : std::nullopt;
}

void VariableReferenceStore::SetKeyRole(int64_t id, KeyRole role)
{
    std::lock_guard<std::mutex> lock(mutex);
    keyRoles[id] = role;
}

KeyRole VariableReferenceStore::GetKeyRole(int64_t id) const
{
    std::lock_guard<std::mutex> lock(mutex);
    auto found = keyRoles.find(id);
    // An id without a recorded role has KeyRole::NONE.
    return found != keyRoles.end() ? found->second : KeyRole::NONE;
}

void VariableReferenceStore::Clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    // All four maps are emptied together; ids drawn afterwards come from the generator, which is
    // not reset here.
    records.clear();
    childIds.clear();
    expressionPaths.clear();
    keyRoles.clear();
}

lldb::SBValue FindReferencedVariable(const VariableReferenceStore& store, const std::string& name, int64_t id)
{
    const ReferenceRecord record = store.FindReference(id);
    switch (record.kind) {
        case LOCALS:
            return record.Frame().FindVariable(name.c_str());
        case STATICS:
        case GLOBALS:
            // Statics and globals both search the frame's static variables in scope (neither
            // arguments nor locals) and take the first of that name.
            return record.Frame().GetVariables(false, false, true, true).GetFirstValueByName(name.c_str());
        case CHILDREN: {
            lldb::SBValue container = record.Value();
            // A name such as "[3]" is taken by index through ChildAtIndex; any other name is
            // looked up as a member.
            if (auto index = BracketedIndex(name)) {
                return ChildAtIndex(container, *index);
            }
            return container.GetChildMemberWithName(name.c_str());
        }
        default:
            return lldb::SBValue();
    }
}

}  // namespace Dap

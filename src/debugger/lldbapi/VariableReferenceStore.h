#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace Dap {

// What a reference id stands for: a stack frame, one of its scopes, or the
// children of a value.
enum ReferenceKind : int32_t {
    FRAME = 0,
    LOCALS = 1,
    STATICS = 2,
    GLOBALS = 3,
    CHILDREN = 4,
    REGISTERS = 5,
};

// What of a referenced value lies in the keys of a container, which files each
// element by its key (a set's elements, the member "first" of a map's elements).
enum class KeyRole : int32_t {
    NONE = 0,
    // Every child is a key or lies in one.
    CHILDREN = 1,
    // Every child is an element whose member "first" is its key.
    ELEMENTS = 2,
    // The child "first" is the key.
    FIRST = 3,
};

// CHILDREN holds a value, every other kind a frame. A record that is not
// found reads as FRAME with an invalid frame.
struct ReferenceRecord {
    ReferenceKind kind = FRAME;
    std::variant<lldb::SBFrame, lldb::SBValue> object;

    // The held frame, or an invalid one when the record holds a value.
    lldb::SBFrame Frame() const;
    // The held value, or an invalid one when the record holds a frame.
    lldb::SBValue Value() const;
};

// Turns the ids handed to the client back into LLDB frames and values while the
// debuggee stays stopped, and keeps the expression path of every value container
// so that its children get evaluate names. Emptied when the debuggee resumes.
class VariableReferenceStore {
public:
    // The id of (parent, name) since the last clear, or a new one.
    int64_t GetChildReferenceId(int64_t parentId, const std::string& name);
    // The id of a stack frame, keyed by its thread and its index there.
    int64_t GetFrameReferenceId(lldb::SBFrame frame);
    void SetReference(int64_t id, ReferenceKind kind, std::variant<lldb::SBFrame, lldb::SBValue> object);
    ReferenceRecord FindReference(int64_t id) const;
    void SetExpressionPath(int64_t id, const std::string& path);
    // "" when the id has no path.
    std::string GetExpressionPath(int64_t id) const;
    // Nothing when the id has no path: no expression names what it stands for.
    std::optional<std::string> FindExpressionPath(int64_t id) const;
    void SetKeyRole(int64_t id, KeyRole role);
    // NONE when the id has no role.
    KeyRole GetKeyRole(int64_t id) const;
    // The id generator is not reset, so keys asked for again get new ids.
    void Clear();

private:
    std::map<int64_t, ReferenceRecord> records;
    std::map<std::pair<int64_t, std::string>, int64_t> childIds;
    std::map<int64_t, std::string> expressionPaths;
    std::map<int64_t, KeyRole> keyRoles;
    mutable std::mutex mutex;
};

// The member called name inside what id refers to: a variable of a frame's
// scope, or a child of a value ("[3]" is the child at index 3, made from its node in
// a container of a chain of nodes).
lldb::SBValue FindReferencedVariable(const VariableReferenceStore& store, const std::string& name, int64_t id);

}  // namespace Dap

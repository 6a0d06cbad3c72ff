#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace Dap {

enum class STLType : int32_t { QUEUE = 0, DEQUE = 1, STACK = 2, ATOMIC = 3, NONE = 4 };

// The debuggee's deques, queues and stacks and its atomics, read from the private
// members of their libc++ implementation rather than through LLDB's formatters.
// Sizes and elements are read from the raw members (no expression is compiled);
// element texts are expressions on those members, usable as evaluate names and for
// assignments, which are evaluated in the debuggee. A layout the reading does not
// know (libstdc++, a not yet constructed object) gives -1, so callers show the value
// as LLDB presents it.
class STLManualParser {
public:
    // Elements that lie back to back in one block of the deque: the index of the
    // first, the run as an array value, and the expression text of each element.
    struct ElementRun {
        int64_t first = 0;
        lldb::SBValue array;
        std::vector<std::string> texts;
    };

    // path names the container in the debuggee; when empty, the value's own
    // expression path is used. While it reads, the parser switches the C++ type
    // category off and leaves it enabled exactly when categoryOff is false.
    STLManualParser(lldb::SBFrame frame, lldb::SBValue value, std::string path, bool categoryOff);

    // By the display name of the value's raw type: formatters cannot hide it.
    static STLType GetSTLType(lldb::SBValue value);
    static bool IsManualSTLContainer(lldb::SBValue value);
    static bool IsSTLAtomic(lldb::SBValue value);

    // The element count, or -1 when the value is no deque, queue or stack whose layout is readable.
    int32_t GetNumChildren();
    // Elements first to end - 1 (clamped to the element count), in index order.
    std::vector<ElementRun> GetManualSTLChildren(int64_t first, int64_t end);
    // Element at of a run as a value of its own, named "[" + index + "]".
    static lldb::SBValue RunElement(const ElementRun& run, size_t at);
    // Element index as a value of its own in the debuggee's memory; invalid past the
    // end or when the layout is unreadable.
    lldb::SBValue Element(int64_t index);
    // The element named "[" + index + "]"; invalid for any other name.
    lldb::SBValue ElementNamed(const std::string& name);
    // The member of an atomic that holds its value, as LLDB shows it; invalid for any
    // other value or a layout the reading does not know.
    static lldb::SBValue AtomicMember(lldb::SBValue atomic);
    // The same memory as a value of the type the atomic holds, which LLDB can assign:
    // it cannot assign the member's _Atomic type.
    static lldb::SBValue AtomicPayload(lldb::SBValue atomic);
    bool SetSTLChildByIndex(int32_t index, const std::string& text);
    // name is "[" + index + "]".
    bool SetSTLChildByName(const std::string& name, const std::string& text);
    bool SetAtomic(const std::string& text);

private:
    struct DequeLayout;

    static bool CheckSTLType(lldb::SBValue value, std::initializer_list<STLType> types);
    static std::optional<int32_t> IndexOfName(const std::string& name);
    std::optional<DequeLayout> ReadLayout();
    static std::optional<DequeLayout> ReadDeque(lldb::SBValue deque);
    std::string Base();
    std::string DequeText();
    lldb::SBFrame Frame();
    bool Assign(const std::string& expression);

    lldb::SBFrame frame;
    lldb::SBValue value;
    std::string path;
    bool categoryOff;
};

}  // namespace Dap

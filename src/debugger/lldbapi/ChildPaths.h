#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <optional>
#include <string>

namespace Dap {

// How a listed child is named in expressions: its evaluate name, and the path its
// own children's names start from. A base-class part or an anonymous member has no
// name of its own, but its members are named through the object that holds it.
struct ChildPath {
    std::optional<std::string> evaluateName;
    std::optional<std::string> childrenPath;
};

// Names the children of one listed parent. A client evaluates an evaluate name for a
// watch, a hover or "copy as expression", so a child gets one only where an
// expression names exactly that child and evaluating it reads and does nothing else.
// A variable of a scope is named by its name unless the name reaches another one (an
// outer local that an inner one hides, one of several globals of one name). Members,
// array elements and pointees are named with their parent's operator. A
// child that a formatter makes (an element of a container, the pointer of a smart
// pointer) is named through the raw member that holds it, at the same address or at
// its index behind a pointer or in an array; without such a member it has no name:
// the formatter's subscript would call an operator that may insert (a map's
// operator[]), may not exist in the program, or would name another element.
class ChildPathFinder {
public:
    // parent is invalid for the variables of a scope, whose frame is then given;
    // parentPath is nothing when no expression names the parent.
    ChildPathFinder(lldb::SBValue parent, std::optional<std::string> parentPath, lldb::SBFrame frame = {});

    ChildPath Find(lldb::SBValue child, const std::string& name);

private:
    // The raw pointer or array member that held an indexed child: its path, where
    // its elements start, their size, count and canonical type name.
    struct Holder {
        std::string path;
        lldb::addr_t first = LLDB_INVALID_ADDRESS;
        uint64_t elementSize = 0;
        uint64_t length = 0;
        std::string elementType;
    };

    ChildPath FindMember(lldb::SBValue child, const std::string& name);
    std::optional<std::string> FindHeld(lldb::SBValue child, const std::string& name);

    lldb::SBValue parent;
    std::optional<std::string> parentPath;
    lldb::SBFrame frame;
    // Whether a formatter makes the parent's children: asked once, not per child.
    std::optional<bool> formatterChildren;
    // Set once the indexed children were searched for: the member that holds them, or
    // nothing when none does.
    std::optional<std::optional<Holder>> holder;
};

// The path that the children of an evaluated expression are named from: the
// expression itself where it is a name or a chain of members and constant
// subscripts, which binds tighter than any operator put after it, and otherwise
// the expression in parentheses (the members of &s are (&s)->x, not &s->x, which
// reads &(s->x)). Nothing when evaluating the expression again may change the
// program (it calls, assigns, increments or decrements).
std::optional<std::string> ExpressionRootPath(const std::string& expression);

}  // namespace Dap

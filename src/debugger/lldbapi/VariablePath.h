#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Dap {

// A text that names a part of a variable: the variable's name followed by members
// (.name), elements ([N]) and members through pointers (->name), the whole behind
// any number of *, which apply last (*a.b is *(a.b)).
struct VariablePath {
    struct Step {
        enum Kind { MEMBER, POINTEE_MEMBER, ELEMENT };
        Kind kind;
        std::string member;
        uint32_t index = 0;
    };

    std::string variable;
    std::vector<Step> steps;
    int dereferences = 0;
};

// Nothing when the text is no such path, or only a name.
std::optional<VariablePath> ParseVariablePath(const std::string& text);

// The part of the frame's variable that the path names, read through the variable's
// children as a client expands them, so that no operator of the program is called:
// a program that never calls a vector's operator[] or a smart pointer's operator->
// has no code for an expression to call. Elements are those of arrays and of the
// values whose children are elements (containers, through the adapter's own
// readers where it reads them; with containerView, a deque, queue or stack is read
// from its layout), but not of keyed containers, whose [key] is a lookup by key.
// Pointers and smart pointers lead to their pointee. Invalid where a step cannot
// be taken or its value cannot be read: the text is then left to the evaluator.
lldb::SBValue ReadVariablePath(const lldb::SBFrame& frame, const VariablePath& path, bool containerView);

}  // namespace Dap

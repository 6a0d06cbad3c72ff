#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Dap {

// LLDB accepts assignments to the copies its formatters make of some container
// elements (those of a libc++ list, hash table or deque, for one) and changes only
// the copy. An assignment is therefore checked by reading the value back from the
// debuggee: its memory, or its register read anew. Assumes a little-endian target
// where a variable sits in part of a register.
class ValueReadBack {
public:
    // Keeps LLDB's bytes of the value before it is assigned.
    explicit ValueReadBack(lldb::SBValue value);

    // Whether the debuggee holds what LLDB says the value now is. When it does not,
    // LLDB's copy gets its old bytes back, so that it shows what the debuggee holds.
    bool DebuggeeHolds();

    // After a write that LLDB reported as failed: whether the debuggee's memory holds
    // the floating-point number of the text all the same. LLDB writes the ten bytes
    // of an x87 long double and then fails the write, since its type takes sixteen.
    bool DebuggeeHoldsNumber(const std::string& text);

private:
    void Restore();

    lldb::SBValue value;
    std::vector<uint8_t> before;
};

}  // namespace Dap

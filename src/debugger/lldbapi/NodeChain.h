#pragma once

#include <lldb/API/LLDB.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "debugger/lldbapi/PagedMemory.h"

namespace Dap {

// The chain of nodes of a std::list, forward_list or unordered container (and its
// multi forms) in the debuggee's memory, as libstdc++ and libc++ lay it out: a
// header whose link names the first node, and nodes whose link, at the same offset,
// names the next one, up to the header itself (a list) or a null link.
class NodeChain {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // How many nodes a walk found: complete when it reached its limit or the chain
    // ended (a link to the end, a null or unreadable link, a loop) before it.
    struct Walk {
        uint64_t nodes = 0;
        bool complete = true;
    };

    // Nothing when value (or what it points or refers to) holds no such chain.
    static std::optional<NodeChain> Read(lldb::SBValue value);

    // The nodes from the first one, at most limit; a walk that reaches the deadline
    // stops where it is.
    Walk Count(uint64_t limit, Deadline deadline);

private:
    NodeChain(lldb::SBProcess process, lldb::addr_t first, uint64_t linkOffset, lldb::addr_t end)
        : memory(process), first(first), linkOffset(linkOffset), end(end)
    {
    }

    PagedMemory memory;
    lldb::addr_t first;
    uint64_t linkOffset;
    // The header of a list, 0 for the chains that end in a null link.
    lldb::addr_t end;
};

}  // namespace Dap

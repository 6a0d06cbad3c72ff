#pragma once

#include <lldb/API/LLDB.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "debugger/lldbapi/PagedMemory.h"

namespace Dap {

struct ChainLayout;

// The chain of nodes of a std::list, forward_list or unordered container (and its
// multi forms) in the debuggee's memory, as libstdc++ and libc++ lay it out: a
// header whose link names the first node, and nodes whose link, at the same offset,
// names the next one, up to the header itself (a list) or a null link. A list's
// header and nodes link back as well, the header to the last node.
class NodeChain {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // How many nodes a walk passed: complete when it reached its limit or the chain
    // ended (a link to the end, a null or unreadable link, a loop) before it, looped
    // when it met a node again; and the addresses of the nodes it was asked to keep,
    // in the order it met them.
    struct Walk {
        uint64_t nodes = 0;
        bool complete = true;
        bool looped = false;
        std::vector<lldb::addr_t> kept;
    };

    // Where a node holds its element, how many bytes of the node lie from there on,
    // and the element's type as the node type declares it.
    struct Slot {
        uint64_t offset = 0;
        uint64_t room = 0;
        lldb::SBType type;
    };

    // Nothing when value (or what it points or refers to) holds no such chain.
    static std::optional<NodeChain> Read(lldb::SBValue value);

    // At most limit nodes from the first one, or from the last one back when
    // backward (a list only), keeping the nodes [keepFrom, keepTo) of the walk; a walk
    // past its first quarter million nodes that reaches the deadline stops where it is.
    Walk Follow(bool backward, uint64_t limit, uint64_t keepFrom, uint64_t keepTo, Deadline deadline);
    // Whether the chain can be walked back from its last node.
    bool LinksBack() const { return last != 0; }

    // Where the nodes hold their elements, as the debug information of the node type
    // (named by the container's allocator of nodes) says; nothing when it does not.
    std::optional<Slot> ElementSlot() const;
    // The container's count of elements, for the chains whose count the adapter reads
    // rather than LLDB (libstdc++'s list and unordered containers); nothing for the
    // others.
    std::optional<uint64_t> CountMember();

private:
    NodeChain(lldb::SBValue raw, const ChainLayout& layout, lldb::SBValue header, lldb::addr_t first,
        uint64_t linkOffset);

    void ReadBackLink();
    lldb::SBType NodeType() const;

    // The container's own members, and the header's link part among them.
    lldb::SBValue raw;
    const ChainLayout* layout;
    lldb::SBValue header;
    PagedMemory memory;
    lldb::addr_t first;
    uint64_t linkOffset;
    // The header of a list, 0 for the chains that end in a null link.
    lldb::addr_t end;
    // A list's last node and the offset of the link back to the node before; 0 for
    // chains without one.
    lldb::addr_t last = 0;
    uint64_t backOffset = 0;
};

}  // namespace Dap

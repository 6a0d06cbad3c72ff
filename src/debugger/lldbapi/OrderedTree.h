#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "debugger/lldbapi/PagedMemory.h"

namespace Dap {

// The red-black tree of a std::map, multimap, set or multiset in the debuggee's
// memory, as libstdc++ and libc++ lay it out: a header that names the root and the
// first node (and in libstdc++ the last), and nodes that start with their left,
// right and parent links. Made only when the header's members agree with each other
// and with the tree below the root: the root's parent is the header, the first and
// last nodes end the root's left and right spines, and the count fits the spines'
// lengths.
class OrderedTree {
public:
    // Nothing when value (or what it points or refers to) holds no such tree, or the
    // tree does not check out or holds another count of elements than total.
    static std::optional<OrderedTree> Read(lldb::SBValue value, uint64_t total);
    // Whether value (or what it points or refers to) has the header of such a tree,
    // whatever the header says.
    static bool IsTree(lldb::SBValue value);

    lldb::addr_t First() const { return leftmost; }
    // Bytes of a node before its element may start: where the link members end.
    uint64_t LinkBytes() const { return linkBytes; }

    // The nodes of elements [begin, end), walked once from the nearer end of the
    // tree; nothing when the walk meets the other end before the count says or
    // finds a link that is not readable.
    std::optional<std::vector<lldb::addr_t>> Nodes(uint64_t begin, uint64_t end);
    // The node after node in order.
    std::optional<lldb::addr_t> Next(lldb::addr_t node) { return Step(node, true); }

private:
    struct Header;
    struct Spine {
        lldb::addr_t last = 0;
        int nodes = 0;
    };

    static std::optional<Header> FindHeader(lldb::SBValue value);
    static std::optional<Header> LibstdcxxHeader(lldb::SBValue raw);
    static std::optional<Header> LibcxxHeader(lldb::SBValue raw);

    OrderedTree(lldb::SBProcess process, lldb::addr_t end, lldb::addr_t leftmost, uint64_t size)
        : memory(process), end(end), leftmost(leftmost), size(size)
    {
    }

    bool CheckLinks(const Header& header);
    std::optional<lldb::addr_t> Link(lldb::addr_t node, uint64_t offset);
    std::optional<Spine> Descend(lldb::addr_t node, uint64_t offset);
    std::optional<lldb::addr_t> Extreme(lldb::addr_t node, uint64_t offset);
    std::optional<lldb::addr_t> Step(lldb::addr_t node, bool forward);

    PagedMemory memory;
    // The header (libstdc++) or end node (libc++): the root's parent.
    lldb::addr_t end;
    lldb::addr_t leftmost;
    lldb::addr_t rightmost = 0;
    uint64_t size;
    uint64_t left = 0;
    uint64_t right = 0;
    uint64_t parent = 0;
    uint64_t linkBytes = 0;
};

}  // namespace Dap

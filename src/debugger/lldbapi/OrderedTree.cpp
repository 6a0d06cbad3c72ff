#include "debugger/lldbapi/OrderedTree.h"

#include <algorithm>

#include "common/LargeBuffer.h"
#include "common/Log.h"
#include "debugger/lldbapi/RawMembers.h"

namespace Dap {
namespace {

// A red-black tree of n nodes is at most 2 log2(n + 1) nodes high: 64 for any count
// LLDB can list. A longer way down or up is a loop in garbage.
constexpr int MAX_HEIGHT = 128;

// Where the members of a node's link part end: its element may lie in the part's
// tail padding (a libc++ node of ints puts it right behind the colour flag).
uint64_t LinkBytesOf(lldb::SBValue links)
{
    lldb::SBValue raw = links.GetNonSyntheticValue();
    const lldb::addr_t base = raw.GetLoadAddress();
    uint64_t end = 0;
    for (uint32_t at = 0; at < raw.GetNumChildren(); ++at) {
        lldb::SBValue member = raw.GetChildAtIndex(at);
        const lldb::addr_t address = member.GetLoadAddress();
        if (address != LLDB_INVALID_ADDRESS && address >= base) {
            end = std::max<uint64_t>(end, address - base + member.GetByteSize());
        }
    }
    return end;
}

// Whether a red-black tree whose left and right spines from the root hold these
// many nodes can hold size nodes. Every way down from the root passes as many black
// nodes, at most as many as the shorter spine holds, and the tree is full down to
// that many levels; no way down is more than twice as long, give or take a red
// root. A count beyond these bounds is no count of this tree.
bool SizeFitsSpines(uint64_t size, int leftSpine, int rightSpine)
{
    constexpr int BITS = 64;
    const int shortest = std::min(leftSpine, rightSpine);
    const int longest = std::max(leftSpine, rightSpine);
    const int fullLevels = longest / 2;
    const int mostLevels = 2 * shortest + 1;
    const bool enoughNodes = fullLevels >= BITS || size >= (uint64_t{1} << fullLevels) - 1;
    const bool fewEnoughNodes = mostLevels >= BITS || size <= (uint64_t{1} << mostLevels) - 1;
    return enoughNodes && fewEnoughNodes;
}

}  // namespace

// What a tree's header says, as one library keeps it, and the names of a node's links.
struct OrderedTree::Header {
    lldb::addr_t end = LLDB_INVALID_ADDRESS;
    lldb::addr_t root = 0;
    lldb::addr_t leftmost = 0;
    // libc++ keeps no last node.
    std::optional<lldb::addr_t> rightmost;
    uint64_t size = 0;
    // A node, or the header, seen as the type that holds the links.
    lldb::SBValue links;
    const char* leftName;
    const char* rightName;
    const char* parentName;
};

// libstdc++: _M_t._M_impl holds the header node, whose parent, left and right links
// are the root, the first and the last node, and the node count.
std::optional<OrderedTree::Header> OrderedTree::LibstdcxxHeader(lldb::SBValue raw)
{
    lldb::SBValue impl = RawMember(raw, {"_M_t", "_M_impl"});
    lldb::SBValue header = impl.GetChildMemberWithName("_M_header");
    const std::optional<uint64_t> size = RawUnsigned(impl.GetChildMemberWithName("_M_node_count"));
    const std::optional<uint64_t> root = RawUnsigned(header.GetChildMemberWithName("_M_parent"));
    const std::optional<uint64_t> leftmost = RawUnsigned(header.GetChildMemberWithName("_M_left"));
    const std::optional<uint64_t> rightmost = RawUnsigned(header.GetChildMemberWithName("_M_right"));
    if (!size || !root || !leftmost || !rightmost) {
        return std::nullopt;
    }
    return Header{header.GetLoadAddress(), *root, *leftmost, *rightmost, *size, header, "_M_left",
        "_M_right", "_M_parent"};
}

// libc++: __tree_ holds the first node, the end node (whose left link is the root)
// and the size.
std::optional<OrderedTree::Header> OrderedTree::LibcxxHeader(lldb::SBValue raw)
{
    lldb::SBValue tree = raw.GetChildMemberWithName("__tree_");
    lldb::SBValue endNode = RawMember(tree, {"__pair1_", "__value_"});
    lldb::SBValue rootLink = endNode.GetChildMemberWithName("__left_");
    const std::optional<uint64_t> size = RawUnsigned(RawMember(tree, {"__pair3_", "__value_"}));
    const std::optional<uint64_t> root = RawUnsigned(rootLink);
    const std::optional<uint64_t> leftmost = RawUnsigned(tree.GetChildMemberWithName("__begin_node_"));
    if (!size || !root || !leftmost) {
        return std::nullopt;
    }
    lldb::SBValue links = raw.CreateValueFromAddress("links", *root, rootLink.GetType().GetPointeeType());
    return Header{endNode.GetLoadAddress(), *root, *leftmost, std::nullopt, *size, links, "__left_",
        "__right_", "__parent_"};
}

std::optional<OrderedTree::Header> OrderedTree::FindHeader(lldb::SBValue value)
{
    // A reference's members are its referent's; a pointer's are not.
    lldb::SBValue raw = value.GetNonSyntheticValue();
    if (raw.GetType().IsPointerType()) {
        raw = raw.Dereference().GetNonSyntheticValue();
    }
    std::optional<Header> header = LibstdcxxHeader(raw);
    return header ? header : LibcxxHeader(raw);
}

bool OrderedTree::IsTree(lldb::SBValue value)
{
    return FindHeader(value).has_value();
}

std::optional<OrderedTree> OrderedTree::Read(lldb::SBValue value, uint64_t total)
{
    std::optional<Header> header = FindHeader(value);
    if (!header) {
        return std::nullopt;
    }
    OrderedTree tree(value.GetProcess(), header->end, header->leftmost, header->size);
    if (header->size != total || header->root == 0 || !tree.memory.Usable() || !tree.CheckLinks(*header)) {
        LOGW("the tree of a ", value.GetDisplayTypeName(), " does not check out");
        return std::nullopt;
    }
    return tree;
}

// The root's parent is the header, and the first and last nodes are those reached
// from the root by left and by right links.
bool OrderedTree::CheckLinks(const Header& header)
{
    lldb::SBValue links = header.links;
    const lldb::addr_t base = links.GetLoadAddress();
    const lldb::addr_t places[] = {
        links.GetChildMemberWithName(header.leftName).GetLoadAddress(),
        links.GetChildMemberWithName(header.rightName).GetLoadAddress(),
        links.GetChildMemberWithName(header.parentName).GetLoadAddress(),
    };
    for (const lldb::addr_t place : places) {
        if (base == LLDB_INVALID_ADDRESS || place == LLDB_INVALID_ADDRESS || place < base) {
            return false;
        }
    }
    left = places[0] - base;
    right = places[1] - base;
    parent = places[2] - base;
    linkBytes = LinkBytesOf(links);
    const std::optional<Spine> lowest = Descend(header.root, left);
    const std::optional<Spine> highest = Descend(header.root, right);
    if (Link(header.root, parent) != end || !lowest || lowest->last != leftmost || !highest ||
        (header.rightmost && *header.rightmost != highest->last) ||
        !SizeFitsSpines(size, lowest->nodes, highest->nodes)) {
        return false;
    }
    rightmost = highest->last;
    return true;
}

std::optional<lldb::addr_t> OrderedTree::Link(lldb::addr_t node, uint64_t offset)
{
    return node == 0 ? std::nullopt : memory.Pointer(node + offset);
}

// The way down from node by one kind of link: its last node and how many it passes.
std::optional<OrderedTree::Spine> OrderedTree::Descend(lldb::addr_t node, uint64_t offset)
{
    for (int nodes = 1; nodes <= MAX_HEIGHT; ++nodes) {
        const std::optional<lldb::addr_t> next = Link(node, offset);
        if (!next || *next == 0) {
            return next ? std::optional<Spine>(Spine{node, nodes}) : std::nullopt;
        }
        node = *next;
    }
    return std::nullopt;
}

// The last node reached from node by one kind of link.
std::optional<lldb::addr_t> OrderedTree::Extreme(lldb::addr_t node, uint64_t offset)
{
    const std::optional<Spine> spine = Descend(node, offset);
    return spine ? std::optional<lldb::addr_t>(spine->last) : std::nullopt;
}

// The next node in order (or the previous one): the extreme of the subtree on that
// side, or else the first ancestor reached from the other side.
std::optional<lldb::addr_t> OrderedTree::Step(lldb::addr_t node, bool forward)
{
    const uint64_t ahead = forward ? right : left;
    const uint64_t behind = forward ? left : right;
    const std::optional<lldb::addr_t> child = Link(node, ahead);
    if (!child) {
        return std::nullopt;
    }
    if (*child != 0) {
        return Extreme(*child, behind);
    }
    for (int depth = 0; depth < MAX_HEIGHT; ++depth) {
        const std::optional<lldb::addr_t> up = Link(node, parent);
        if (!up || *up == end) {
            return std::nullopt;
        }
        if (Link(*up, behind) == node) {
            return up;
        }
        node = *up;
    }
    return std::nullopt;
}

std::optional<std::vector<lldb::addr_t>> OrderedTree::Nodes(uint64_t begin, uint64_t end)
{
    if (begin >= end || end > size) {
        return std::nullopt;
    }
    const bool forward = begin <= size - end;
    const uint64_t otherEndIndex = forward ? size - 1 : 0;
    const uint64_t last = forward ? end - 1 : begin;
    const lldb::addr_t otherEnd = forward ? rightmost : leftmost;
    uint64_t index = forward ? 0 : size - 1;
    lldb::addr_t node = forward ? leftmost : rightmost;
    std::vector<lldb::addr_t> nodes;
    ReserveLarge(nodes, end - begin);
    while (true) {
        if (index >= begin && index < end) {
            nodes.push_back(node);
        }
        if ((node == otherEnd) != (index == otherEndIndex)) {
            return std::nullopt;
        }
        if (index == last) {
            break;
        }
        const std::optional<lldb::addr_t> next = Step(node, forward);
        if (!next) {
            return std::nullopt;
        }
        node = *next;
        index = forward ? index + 1 : index - 1;
    }
    if (!forward) {
        std::reverse(nodes.begin(), nodes.end());
    }
    return nodes;
}

}  // namespace Dap

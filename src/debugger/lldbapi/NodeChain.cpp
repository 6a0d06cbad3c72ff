#include "debugger/lldbapi/NodeChain.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/LargeBuffer.h"
#include "debugger/lldbapi/RawMembers.h"

namespace Dap {
namespace {

// The clock is read once per this many nodes.
constexpr uint64_t NODES_PER_CLOCK_READ = 4096;
// How many base classes down an allocator's type names what it allocates.
constexpr int MAX_ALLOCATOR_DEPTH = 4;
// How many unnamed members (unions) down a node's type holds its element.
constexpr int MAX_UNNAMED_DEPTH = 2;
// The allocator of nodes is the holder's first base class rather than one of its
// template arguments.
constexpr int FIRST_BASE = -1;

// Where the type of the nodes is named: the container's allocator of nodes, reached
// by members from the container, is a template argument of the last member's type
// or that type's first base class; the allocator's own first template argument (or
// that of one of its first base classes) is the node type.
struct NodeTypePath {
    std::array<const char*, 2> members;
    int argument;
};

}  // namespace

// Where a library keeps a chain: the members from the container to the header's
// link part (nullptr ends the path), the links' names (a list's link back), whether
// the last node links back to the header rather than to null, where the node type is
// named and the member of a node that holds its element (none where LLDB shows no
// elements), and the header's count member that LLDB does not read.
struct ChainLayout {
    std::array<const char*, 3> header;
    const char* link;
    const char* back;
    bool circular;
    NodeTypePath nodeType;
    const char* element;
    const char* count;
};

namespace {

constexpr ChainLayout LAYOUTS[] = {
    // libstdc++ list
    {{"_M_impl", "_M_node", nullptr}, "_M_next", "_M_prev", true, {{"_M_impl", nullptr}, FIRST_BASE}, "_M_storage",
        "_M_size"},
    // libc++ list
    {{"__end_", nullptr, nullptr}, "__next_", "__prev_", true, {{"__size_alloc_", nullptr}, 1}, "__value_", nullptr},
    // libstdc++ forward_list
    {{"_M_impl", "_M_head", nullptr}, "_M_next", nullptr, false, {{"_M_impl", nullptr}, FIRST_BASE}, "_M_storage",
        nullptr},
    // libc++ forward_list
    {{"__before_begin_", "__value_", nullptr}, "__next_", nullptr, false, {{"__before_begin_", nullptr}, 1},
        "__value_", nullptr},
    // libstdc++ unordered containers, whose elements LLDB does not find
    {{"_M_h", "_M_before_begin", nullptr}, "_M_nxt", nullptr, false, {{nullptr, nullptr}, 0}, nullptr, nullptr},
    // libc++ unordered containers
    {{"__table_", "__p1_", "__value_"}, "__next_", nullptr, false, {{"__table_", "__p1_"}, 1}, "__value_", nullptr},
};

template <size_t N>
lldb::SBValue MemberPath(lldb::SBValue value, const std::array<const char*, N>& names)
{
    for (const char* name : names) {
        if (name != nullptr) {
            value = value.GetChildMemberWithName(name);
        }
    }
    return value;
}

// The first template argument of an allocator, or of the first of its base classes that has one.
lldb::SBType AllocatedType(lldb::SBType allocator)
{
    for (int depth = 0; depth < MAX_ALLOCATOR_DEPTH && allocator.IsValid(); ++depth) {
        if (allocator.GetNumberOfTemplateArguments() > 0) {
            return allocator.GetTemplateArgumentType(0);
        }
        allocator = allocator.GetDirectBaseClassAtIndex(0).GetType();
    }
    return lldb::SBType();
}

// The offset of the member called name in type, or in one of its unnamed members.
std::optional<uint64_t> MemberOffset(lldb::SBType type, const char* name, int depth)
{
    for (uint32_t index = 0; index < type.GetNumberOfFields(); ++index) {
        lldb::SBTypeMember field = type.GetFieldAtIndex(index);
        const char* fieldName = field.GetName();
        if (fieldName != nullptr && std::strcmp(fieldName, name) == 0) {
            return field.GetOffsetInBytes();
        }
        if ((fieldName == nullptr || *fieldName == '\0') && depth > 0) {
            if (std::optional<uint64_t> inner = MemberOffset(field.GetType(), name, depth - 1)) {
                return field.GetOffsetInBytes() + *inner;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

NodeChain::NodeChain(lldb::SBValue raw, const ChainLayout& layout, lldb::SBValue header, lldb::addr_t first,
    uint64_t linkOffset)
    : raw(raw), layout(&layout), header(header), memory(raw.GetProcess()), first(first), linkOffset(linkOffset),
      end(layout.circular ? header.GetLoadAddress() : 0)
{
}

std::optional<NodeChain> NodeChain::Read(lldb::SBValue value)
{
    // A reference's members are its referent's; a pointer's are not.
    lldb::SBValue raw = value.GetNonSyntheticValue();
    if (raw.GetType().IsPointerType()) {
        raw = raw.Dereference().GetNonSyntheticValue();
    }
    for (const ChainLayout& layout : LAYOUTS) {
        lldb::SBValue header = MemberPath(raw, layout.header);
        lldb::SBValue link = header.GetChildMemberWithName(layout.link);
        const lldb::addr_t base = header.GetLoadAddress();
        const lldb::addr_t place = link.GetLoadAddress();
        const std::optional<uint64_t> first = RawUnsigned(link);
        if (header.GetType().IsPointerType() || !link.GetType().IsPointerType() || !first ||
            base == LLDB_INVALID_ADDRESS || place == LLDB_INVALID_ADDRESS || place < base) {
            continue;
        }
        NodeChain chain(raw, layout, header, *first, place - base);
        if (chain.memory.Usable()) {
            chain.ReadBackLink();
            return chain;
        }
    }
    return std::nullopt;
}

// A list's header links back to the last node, at the offset where every node links
// back to the one before it.
void NodeChain::ReadBackLink()
{
    if (layout->back == nullptr) {
        return;
    }
    lldb::SBValue back = header.GetChildMemberWithName(layout->back);
    const std::optional<uint64_t> node = RawUnsigned(back);
    const lldb::addr_t base = header.GetLoadAddress();
    const lldb::addr_t place = back.GetLoadAddress();
    if (node && *node != 0 && back.GetType().IsPointerType() && place != LLDB_INVALID_ADDRESS && place >= base) {
        last = *node;
        backOffset = place - base;
    }
}

// A loop is found as a node met again at a power-of-two distance from where it was
// marked (Brent's method): within a few rounds of the loop, whatever leads into it.
NodeChain::Walk NodeChain::Follow(bool backward, uint64_t limit, uint64_t keepFrom, uint64_t keepTo,
    Deadline deadline)
{
    Walk walk;
    if (backward && !LinksBack()) {
        return walk;
    }
    const uint64_t offset = backward ? backOffset : linkOffset;
    lldb::addr_t node = backward ? last : first;
    lldb::addr_t marked = 0;
    uint64_t distance = 1;
    uint64_t sinceMarked = 0;
    if (keepFrom < std::min(keepTo, limit)) {
        ReserveLarge(walk.kept, std::min(keepTo, limit) - keepFrom);
    }
    for (; walk.nodes < limit; ++walk.nodes) {
        if (node == end || node == 0) {
            return walk;
        }
        if (node == marked) {
            walk.looped = true;
            return walk;
        }
        if (walk.nodes % NODES_PER_CLOCK_READ == NODES_PER_CLOCK_READ - 1 &&
            std::chrono::steady_clock::now() >= deadline) {
            walk.complete = false;
            return walk;
        }
        const std::optional<lldb::addr_t> next = memory.Pointer(node + offset);
        if (!next) {
            return walk;
        }
        if (walk.nodes >= keepFrom && walk.nodes < keepTo) {
            walk.kept.push_back(node);
        }
        if (++sinceMarked == distance) {
            marked = node;
            distance *= 2;
            sinceMarked = 0;
        }
        node = *next;
    }
    return walk;
}

lldb::SBType NodeChain::NodeType() const
{
    const NodeTypePath& path = layout->nodeType;
    lldb::SBType holder = MemberPath(raw, path.members).GetType();
    return AllocatedType(path.argument == FIRST_BASE ? holder.GetDirectBaseClassAtIndex(0).GetType()
                                                     : holder.GetTemplateArgumentType(path.argument));
}

std::optional<NodeChain::Slot> NodeChain::ElementSlot() const
{
    if (layout->element == nullptr) {
        return std::nullopt;
    }
    lldb::SBType node = NodeType();
    const std::optional<uint64_t> offset = MemberOffset(node, layout->element, MAX_UNNAMED_DEPTH);
    if (!offset || *offset >= node.GetByteSize()) {
        return std::nullopt;
    }
    return Slot{*offset, node.GetByteSize() - *offset};
}

std::optional<uint64_t> NodeChain::CountMember()
{
    return layout->count != nullptr ? RawUnsigned(header.GetChildMemberWithName(layout->count)) : std::nullopt;
}

}  // namespace Dap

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
// A walk passes this many nodes whatever its deadline: they take well under a second
// on a quiet machine (about a second in the sanitizer build), so that a page within
// them holds the program's elements however busy the machine is. The deadline keeps
// longer walks, of very long chains and of garbage, to the time of one answer.
constexpr uint64_t NODES_BEFORE_DEADLINE = uint64_t{1} << 18;
// How many base classes down an allocator's type names what it allocates.
constexpr int MAX_ALLOCATOR_DEPTH = 4;
// How many unnamed members (unions) or base classes down a node's type holds its element.
constexpr int MAX_MEMBER_DEPTH = 3;
// The allocator of nodes is the holder's first base class rather than one of its
// template arguments.
constexpr int FIRST_BASE = -1;
// The node type is a member type of one of the holder's base classes.
constexpr int NESTED = -2;

// Where the type of the nodes is named, from the type of the member that the members
// reach from the container (the holder): the container's allocator of nodes is a
// template argument of the holder or its first base class, and the allocator's own
// first template argument (or that of one of its first base classes) is the node
// type; or (NESTED) the holder's base class whose name starts with base declares the
// node type as its member type nested.
struct NodeTypePath {
    std::array<const char*, 2> members;
    int argument;
    const char* base = nullptr;
    const char* nested = nullptr;
};

}  // namespace

// Where a library keeps a chain: the members from the container to the header's
// link part (nullptr ends the path), the links' names (a list's link back), whether
// the last node links back to the header rather than to null, where the node type is
// named, the member of a node that holds its element and whether that member is a
// buffer whose first template argument is the element's type (libstdc++'s), and the
// members from the container to the count of elements, where the adapter reads it
// rather than LLDB.
struct ChainLayout {
    std::array<const char*, 3> header;
    const char* link;
    const char* back;
    bool circular;
    NodeTypePath nodeType;
    const char* element;
    bool buffered;
    std::array<const char*, 3> count;
};

namespace {

constexpr std::array<const char*, 3> NO_COUNT = {nullptr, nullptr, nullptr};

constexpr ChainLayout LAYOUTS[] = {
    // libstdc++ list
    {{"_M_impl", "_M_node", nullptr}, "_M_next", "_M_prev", true, {{"_M_impl", nullptr}, FIRST_BASE}, "_M_storage",
        true, {"_M_impl", "_M_node", "_M_size"}},
    // libc++ list
    {{"__end_", nullptr, nullptr}, "__next_", "__prev_", true, {{"__size_alloc_", nullptr}, 1}, "__value_", false,
        NO_COUNT},
    // libstdc++ forward_list
    {{"_M_impl", "_M_head", nullptr}, "_M_next", nullptr, false, {{"_M_impl", nullptr}, FIRST_BASE}, "_M_storage",
        true, NO_COUNT},
    // libc++ forward_list
    {{"__before_begin_", "__value_", nullptr}, "__next_", nullptr, false, {{"__before_begin_", nullptr}, 1},
        "__value_", false, NO_COUNT},
    // libstdc++ unordered containers: GCC's debug information declares the allocator
    // of nodes without its template arguments
    {{"_M_h", "_M_before_begin", nullptr}, "_M_nxt", nullptr, false,
        {{"_M_h", nullptr}, NESTED, "std::__detail::_Hashtable_alloc<", "__node_type"}, "_M_storage", true,
        {"_M_h", "_M_element_count", nullptr}},
    // libc++ unordered containers
    {{"__table_", "__p1_", "__value_"}, "__next_", nullptr, false, {{"__table_", "__p1_"}, 1}, "__value_", false,
        NO_COUNT},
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

// The direct base class of type whose name starts with prefix.
lldb::SBType BaseNamed(lldb::SBType type, const char* prefix)
{
    for (uint32_t index = 0; index < type.GetNumberOfDirectBaseClasses(); ++index) {
        lldb::SBType base = type.GetDirectBaseClassAtIndex(index).GetType();
        const char* name = base.GetName();
        if (name != nullptr && std::strncmp(name, prefix, std::strlen(prefix)) == 0) {
            return base;
        }
    }
    return lldb::SBType();
}

struct Member {
    uint64_t offset;
    lldb::SBType type;
};

// The member called name in type, in one of its unnamed members or in one of its
// base classes, depth levels down at most.
std::optional<Member> FindMember(lldb::SBType type, const char* name, int depth)
{
    for (uint32_t index = 0; index < type.GetNumberOfFields(); ++index) {
        lldb::SBTypeMember field = type.GetFieldAtIndex(index);
        const char* fieldName = field.GetName();
        if (fieldName != nullptr && std::strcmp(fieldName, name) == 0) {
            return Member{field.GetOffsetInBytes(), field.GetType()};
        }
        if ((fieldName == nullptr || *fieldName == '\0') && depth > 0) {
            if (std::optional<Member> inner = FindMember(field.GetType(), name, depth - 1)) {
                return Member{field.GetOffsetInBytes() + inner->offset, inner->type};
            }
        }
    }
    for (uint32_t index = 0; depth > 0 && index < type.GetNumberOfDirectBaseClasses(); ++index) {
        lldb::SBTypeMember base = type.GetDirectBaseClassAtIndex(index);
        if (std::optional<Member> inner = FindMember(base.GetType(), name, depth - 1)) {
            return Member{base.GetOffsetInBytes() + inner->offset, inner->type};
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
        if (walk.nodes >= NODES_BEFORE_DEADLINE && walk.nodes % NODES_PER_CLOCK_READ == 0 &&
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
    if (path.argument == NESTED) {
        return BaseNamed(holder.GetCanonicalType(), path.base).FindDirectNestedType(path.nested).GetCanonicalType();
    }
    return AllocatedType(path.argument == FIRST_BASE ? holder.GetDirectBaseClassAtIndex(0).GetType()
                                                     : holder.GetTemplateArgumentType(path.argument));
}

std::optional<NodeChain::Slot> NodeChain::ElementSlot() const
{
    lldb::SBType node = NodeType();
    std::optional<Member> member = FindMember(node, layout->element, MAX_MEMBER_DEPTH);
    if (!member || member->offset >= node.GetByteSize()) {
        return std::nullopt;
    }
    lldb::SBType type = layout->buffered ? member->type.GetTemplateArgumentType(0) : member->type;
    return Slot{member->offset, node.GetByteSize() - member->offset, type};
}

std::optional<uint64_t> NodeChain::CountMember()
{
    return layout->count[0] != nullptr ? RawUnsigned(MemberPath(raw, layout->count)) : std::nullopt;
}

}  // namespace Dap

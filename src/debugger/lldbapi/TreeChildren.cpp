#include "debugger/lldbapi/TreeChildren.h"

#include <map>
#include <string>

#include "common/LargeBuffer.h"
#include "common/Log.h"

namespace Dap {
namespace {

// The element lies behind the node's links, aligned: a larger gap is no node of ours.
constexpr uint64_t MAX_ELEMENT_GAP = 64;
// A child value's offset is 32-bit: one anchor serves the elements of 4 GiB.
constexpr int ANCHOR_REACH_BITS = 32;
// Children 0 and 1 are compared with LLDB's.
constexpr uint32_t SAMPLES = 2;

std::string IndexName(uint64_t index)
{
    return "[" + std::to_string(index) + "]";
}

// Element values of one type, each made as a child of an anchor value at the lowest
// element within 4 GiB of it: LLDB makes such a child several times faster than a
// value at an address of its own.
class ElementValues {
public:
    ElementValues(lldb::SBValue container, lldb::SBType type, const std::vector<lldb::addr_t>& addresses)
        : container(container), type(type)
    {
        for (const lldb::addr_t address : addresses) {
            auto [anchor, fresh] = anchors.try_emplace(address >> ANCHOR_REACH_BITS, address, lldb::SBValue());
            anchor->second.first = fresh ? address : std::min(anchor->second.first, address);
        }
    }

    lldb::SBValue At(const std::string& name, lldb::addr_t address)
    {
        auto& [base, anchor] = anchors.at(address >> ANCHOR_REACH_BITS);
        if (!anchor.IsValid()) {
            anchor = container.CreateValueFromAddress("", base, type);
        }
        return anchor.CreateChildAtOffset(name.c_str(), static_cast<uint32_t>(address - base), type);
    }

private:
    lldb::SBValue container;
    lldb::SBType type;
    std::map<lldb::addr_t, std::pair<lldb::addr_t, lldb::SBValue>> anchors;
};

// Where the elements lie in their nodes and how LLDB shows them: from its first child.
struct ElementPlace {
    uint64_t offset = 0;
    lldb::SBType type;
    // LLDB shows its own children with the full name of their type.
    std::string typeName;
};

std::optional<ElementPlace> FindElementPlace(lldb::SBValue value, OrderedTree& tree)
{
    lldb::SBValue first = value.GetChildAtIndex(0);
    const lldb::addr_t address = first.GetLoadAddress();
    const lldb::addr_t node = tree.First();
    if (!first.IsValid() || address == LLDB_INVALID_ADDRESS || first.GetByteSize() == 0 ||
        address < node + tree.LinkBytes() || address - node > tree.LinkBytes() + MAX_ELEMENT_GAP) {
        return std::nullopt;
    }
    const char* typeName = first.GetDisplayTypeName();
    return ElementPlace{address - node, first.GetType(), typeName != nullptr ? typeName : ""};
}

// A struct without summary, value text or synthetic children is shown by its type
// alone, as the two samples confirm: its siblings differ in name, address and child
// reference only.
bool ShownByTypeAlone(lldb::SBValue element, const Protocol::Variable& first, Protocol::Variable second)
{
    const lldb::TypeClass kind = element.GetType().GetCanonicalType().GetTypeClass();
    if ((kind != lldb::eTypeClassStruct && kind != lldb::eTypeClassClass && kind != lldb::eTypeClassUnion) ||
        element.GetTypeSummary().IsValid() || element.GetTypeSynthetic().IsValid() || element.GetValue() != nullptr) {
        return false;
    }
    second.name = first.name;
    second.memoryAddress = first.memoryAddress;
    second.variablesReference = first.variablesReference;
    return second == first;
}

// Builds the variables of a page from the nodes of a tree that checked out.
class PageBuilder {
public:
    PageBuilder(lldb::SBValue value, ElementPlace place, const std::vector<lldb::addr_t>& addresses)
        : place(std::move(place)), elements(value, this->place.type, addresses)
    {
    }

    Protocol::Variable Make(uint64_t index, lldb::addr_t address, const MakeVariable& makeVariable)
    {
        Protocol::Variable variable = makeVariable(elements.At(IndexName(index), address));
        if (variable.type) {
            variable.type = place.typeName;
        }
        return variable;
    }

    // Children 0 and 1 built by LLDB and from the nodes agree; the pattern for the
    // rest when they are shown by their type alone.
    bool CheckSamples(lldb::SBValue value, const std::vector<lldb::addr_t>& samples, const MakeVariable& makeVariable)
    {
        std::vector<Protocol::Variable> built;
        for (uint32_t index = 0; index < samples.size(); ++index) {
            built.push_back(Make(index, samples[index], makeVariable));
            if (built.back() != makeVariable(value.GetChildAtIndex(index))) {
                LOGD("child ", index, " differs from its node: the children are LLDB's");
                return false;
            }
        }
        if (built.size() == SAMPLES && ShownByTypeAlone(elements.At(IndexName(0), samples[0]), built[0], built[1])) {
            pattern = built[0];
        }
        return true;
    }

    Protocol::Variable Next(uint64_t index, lldb::addr_t address, const MakeVariable& makeVariable,
        const MakeSiblingVariable& makeSibling)
    {
        if (!pattern) {
            return Make(index, address, makeVariable);
        }
        const std::string name = IndexName(index);
        return makeSibling(*pattern, elements.At(name, address), name, address);
    }

private:
    ElementPlace place;
    ElementValues elements;
    std::optional<Protocol::Variable> pattern;
};

}  // namespace

TreePage ReadTreeChildren(lldb::SBValue value, OrderedTree& tree, uint32_t total, uint32_t begin, uint32_t end,
    const MakeVariable& makeVariable, const MakeSiblingVariable& makeSibling)
{
    if (begin >= end || end > total || !value.IsSynthetic()) {
        return {};
    }
    std::optional<std::vector<lldb::addr_t>> samples = tree.Nodes(0, std::min(total, SAMPLES));
    std::optional<std::vector<lldb::addr_t>> nodes = tree.Nodes(begin, end);
    if (!samples || !nodes) {
        LOGW("the nodes of a ", value.GetDisplayTypeName(), " do not hold its ", total,
            " children; its raw members are listed");
        return {std::nullopt, false};
    }
    std::optional<ElementPlace> place = FindElementPlace(value, tree);
    if (!place) {
        LOGW("the elements of a ", value.GetDisplayTypeName(), " do not lie in its nodes; its children are LLDB's");
        return {};
    }
    std::vector<lldb::addr_t> addresses = *samples;
    addresses.insert(addresses.end(), nodes->begin(), nodes->end());
    for (lldb::addr_t& address : addresses) {
        address += place->offset;
    }
    PageBuilder page(value, std::move(*place), addresses);
    if (!page.CheckSamples(value, {addresses.begin(), addresses.begin() + samples->size()}, makeVariable)) {
        return {};
    }
    std::vector<Protocol::Variable> variables;
    ReserveLarge(variables, end - begin);
    for (uint32_t index = begin; index < end; ++index) {
        variables.push_back(page.Next(index, addresses[samples->size() + index - begin], makeVariable, makeSibling));
    }
    return {std::move(variables)};
}

}  // namespace Dap

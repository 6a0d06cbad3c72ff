#include "debugger/lldbapi/NodeElements.h"

#include <algorithm>
#include <map>

#include "common/LargeBuffer.h"
#include "common/Log.h"

namespace Dap {
namespace {

// A child value's offset is 32-bit: one anchor serves the elements of 4 GiB.
constexpr int ANCHOR_REACH_BITS = 32;
// Children 0 and 1 are compared with LLDB's.
constexpr size_t SAMPLES = 2;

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

// LLDB's own child, compared with the one made from the element: a copy that LLDB
// made of the element's bytes has no address to compare.
bool SameAsLLDBs(const Protocol::Variable& made, lldb::SBValue lldbChild, Protocol::Variable lldbs)
{
    if (lldbChild.GetLoadAddress() == LLDB_INVALID_ADDRESS) {
        lldbs.memoryAddress = made.memoryAddress;
    }
    return made == lldbs;
}

// Element values of one type, each made as a child of an anchor value at the lowest
// element within 4 GiB of it: LLDB makes such a child several times faster than a
// value at an address of its own. The anchors are bytes: LLDB places a child of a
// pointer (or member pointer) relative to what it points to, and would read an
// element of such a type at the address its anchor holds.
class ElementValues {
public:
    ElementValues(lldb::SBValue container, lldb::SBType type, const std::vector<lldb::addr_t>& addresses);

    lldb::SBValue At(const std::string& name, lldb::addr_t address);

private:
    lldb::SBValue container;
    lldb::SBType type;
    lldb::SBType anchorType;
    std::map<lldb::addr_t, std::pair<lldb::addr_t, lldb::SBValue>> anchors;
};

// Builds the variables of a page from the elements of nodes.
class ElementPage {
public:
    ElementPage(lldb::SBValue container, ElementPlace place, const std::vector<lldb::addr_t>& addresses);

    // Children 0 and 1 made from their elements at samples agree with LLDB's own, when
    // LLDB is asked; decides whether the rest are made as siblings.
    bool CheckSamples(const std::vector<lldb::addr_t>& samples, bool askLLDB, const MakeVariable& makeVariable);

    Protocol::Variable Next(uint64_t index, lldb::addr_t address, const MakeVariable& makeVariable,
        const MakeSiblingVariable& makeSibling);

private:
    Protocol::Variable Make(uint64_t index, lldb::addr_t address, const MakeVariable& makeVariable);

    lldb::SBValue container;
    ElementPlace place;
    ElementValues elements;
    std::optional<Protocol::Variable> pattern;
};

ElementValues::ElementValues(lldb::SBValue container, lldb::SBType type, const std::vector<lldb::addr_t>& addresses)
    : container(container), type(type), anchorType(container.GetTarget().GetBasicType(lldb::eBasicTypeUnsignedChar))
{
    for (const lldb::addr_t address : addresses) {
        auto [anchor, fresh] = anchors.try_emplace(address >> ANCHOR_REACH_BITS, address, lldb::SBValue());
        anchor->second.first = fresh ? address : std::min(anchor->second.first, address);
    }
}

lldb::SBValue ElementValues::At(const std::string& name, lldb::addr_t address)
{
    auto& [base, anchor] = anchors.at(address >> ANCHOR_REACH_BITS);
    if (!anchor.IsValid()) {
        anchor = container.CreateValueFromAddress("", base, anchorType);
    }
    return anchor.CreateChildAtOffset(name.c_str(), static_cast<uint32_t>(address - base), type);
}

ElementPage::ElementPage(lldb::SBValue container, ElementPlace place, const std::vector<lldb::addr_t>& addresses)
    : container(container), place(std::move(place)), elements(container, this->place.type, addresses)
{
}

Protocol::Variable ElementPage::Make(uint64_t index, lldb::addr_t address, const MakeVariable& makeVariable)
{
    Protocol::Variable variable = makeVariable(elements.At(IndexName(index), address));
    if (variable.type && !place.typeName.empty()) {
        variable.type = place.typeName;
    }
    return variable;
}

// LLDB's child is made first, so that a child reference drawn for both stands for
// the element in the debuggee's memory.
bool ElementPage::CheckSamples(const std::vector<lldb::addr_t>& samples, bool askLLDB, const MakeVariable& makeVariable)
{
    std::vector<Protocol::Variable> built;
    for (uint32_t index = 0; index < samples.size() && index < SAMPLES; ++index) {
        lldb::SBValue lldbChild = askLLDB ? container.GetChildAtIndex(index) : lldb::SBValue();
        const Protocol::Variable lldbs = askLLDB ? makeVariable(lldbChild) : Protocol::Variable();
        built.push_back(Make(index, samples[index], makeVariable));
        if (askLLDB && !SameAsLLDBs(built.back(), lldbChild, lldbs)) {
            LOGW("child ", index, " of a ", container.GetDisplayTypeName(), " differs from its node");
            return false;
        }
    }
    if (built.size() == SAMPLES && ShownByTypeAlone(elements.At(IndexName(0), samples[0]), built[0], built[1])) {
        pattern = built[0];
    }
    return true;
}

Protocol::Variable ElementPage::Next(uint64_t index, lldb::addr_t address, const MakeVariable& makeVariable,
    const MakeSiblingVariable& makeSibling)
{
    if (!pattern) {
        return Make(index, address, makeVariable);
    }
    const std::string name = IndexName(index);
    return makeSibling(*pattern, elements.At(name, address), name, address);
}

}  // namespace

std::string IndexName(uint64_t index)
{
    return "[" + std::to_string(index) + "]";
}

std::optional<std::vector<Protocol::Variable>> ReadNodeElements(lldb::SBValue container, ElementPlace place,
    const std::vector<lldb::addr_t>& samples, const std::vector<lldb::addr_t>& nodes, uint64_t begin, bool askLLDB,
    const MakeVariable& makeVariable, const MakeSiblingVariable& makeSibling)
{
    std::vector<lldb::addr_t> addresses = samples;
    addresses.insert(addresses.end(), nodes.begin(), nodes.end());
    for (lldb::addr_t& address : addresses) {
        address += place.offset;
    }
    ElementPage page(container, std::move(place), addresses);
    if (!page.CheckSamples({addresses.begin(), addresses.begin() + samples.size()}, askLLDB, makeVariable)) {
        return std::nullopt;
    }
    std::vector<Protocol::Variable> variables;
    ReserveLarge(variables, nodes.size());
    for (size_t at = 0; at < nodes.size(); ++at) {
        variables.push_back(page.Next(begin + at, addresses[samples.size() + at], makeVariable, makeSibling));
    }
    return variables;
}

}  // namespace Dap

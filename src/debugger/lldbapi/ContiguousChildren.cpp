#include "debugger/lldbapi/ContiguousChildren.h"

#include <string>

#include "common/CommonUtilsNumber.h"
#include "common/CommonUtilsString.h"
#include "common/LargeBuffer.h"
#include "common/Log.h"

namespace Dap {
namespace {

constexpr int ADDRESS_DIGITS = 16;
const std::string FIRST_NAME = "[0]";

// Element types whose value text is their plain decimal number. Character types
// are shown as characters, so they stay with the generic path.
struct IntegerKind {
    lldb::BasicType type;
    bool isSigned;
};
constexpr IntegerKind INTEGER_KINDS[] = {
    {lldb::eBasicTypeShort, true},
    {lldb::eBasicTypeUnsignedShort, false},
    {lldb::eBasicTypeInt, true},
    {lldb::eBasicTypeUnsignedInt, false},
    {lldb::eBasicTypeLong, true},
    {lldb::eBasicTypeLongLong, true},
    {lldb::eBasicTypeUnsignedLong, false},
    {lldb::eBasicTypeUnsignedLongLong, false},
};

// Where the children lie and how one child's bytes are decoded.
struct ElementLayout {
    lldb::SBProcess process;
    lldb::addr_t first = LLDB_INVALID_ADDRESS;
    uint64_t size = 0;
    bool isSigned = false;
    bool littleEndian = true;
};

// Set when the type is one of the integer kinds (typedefs included, enums not): whether it is signed.
std::optional<bool> IntegerSignedness(lldb::SBType type)
{
    lldb::SBType canonical = type.GetCanonicalType();
    if (canonical.GetTypeClass() != lldb::eTypeClassBuiltin) {
        return std::nullopt;
    }
    for (const IntegerKind& kind : INTEGER_KINDS) {
        if (canonical.GetBasicType() == kind.type) {
            return kind.isSigned;
        }
    }
    return std::nullopt;
}

// Whether child index lies exactly index elements after the first child.
bool InStep(lldb::SBValue value, uint32_t index, lldb::addr_t first, uint64_t size)
{
    const lldb::addr_t address = value.GetChildAtIndex(index).GetLoadAddress();
    return address != LLDB_INVALID_ADDRESS && address >= first && address - first == uint64_t{index} * size;
}

// Integer children without a type summary, child total - 1 exactly total - 1 elements
// after child 0. Child 1 is looked at before the last: lists, sets and maps find their
// last child by walking every node, and child 1 already tells them apart.
std::optional<ElementLayout> FindLayout(lldb::SBValue value, uint32_t total)
{
    lldb::SBValue first = value.GetChildAtIndex(0);
    const std::optional<bool> isSigned = IntegerSignedness(first.GetType());
    if (!first.IsValid() || !isSigned || first.GetTypeSummary().IsValid()) {
        return std::nullopt;
    }
    lldb::SBProcess process = value.GetProcess();
    const lldb::ByteOrder order = process.GetByteOrder();
    const ElementLayout layout{process, first.GetLoadAddress(), first.GetByteSize(), *isSigned,
        order == lldb::eByteOrderLittle};
    if (layout.first == LLDB_INVALID_ADDRESS || layout.size == 0 || layout.size > sizeof(uint64_t) ||
        (order != lldb::eByteOrderLittle && order != lldb::eByteOrderBig)) {
        return std::nullopt;
    }
    for (const uint32_t index : {1U, total - 1}) {
        if (index < total && !InStep(value, index, layout.first, layout.size)) {
            return std::nullopt;
        }
    }
    return layout;
}

std::optional<std::vector<uint8_t>> ReadElements(const ElementLayout& layout, uint32_t begin, uint32_t end)
{
    std::vector<uint8_t> bytes((end - begin) * layout.size);
    lldb::SBProcess process = layout.process;
    lldb::SBError error;
    const size_t read = process.ReadMemory(layout.first + begin * layout.size, bytes.data(), bytes.size(), error);
    if (error.Fail() || read != bytes.size()) {
        return std::nullopt;
    }
    return bytes;
}

std::string IntegerText(const ElementLayout& layout, const uint8_t* bytes)
{
    uint64_t bits = 0;
    for (uint64_t at = 0; at < layout.size; ++at) {
        const uint64_t place = layout.littleEndian ? at : layout.size - 1 - at;
        bits |= uint64_t{bytes[at]} << (8 * place);
    }
    if (!layout.isSigned) {
        return std::to_string(bits);
    }
    const uint64_t sign = uint64_t{1} << (8 * layout.size - 1);
    return std::to_string(static_cast<int64_t>((bits ^ sign) - sign));
}

// Builds child variables from a pattern: the generic variable of child 0.
class ChildBuilder {
public:
    ChildBuilder(const ElementLayout& layout, Protocol::Variable pattern) : layout(layout), pattern(std::move(pattern))
    {
        const std::optional<std::string>& path = this->pattern.evaluateName;
        if (path && CommonUtils::EndsWith(*path, FIRST_NAME)) {
            parentPath = path->substr(0, path->size() - FIRST_NAME.size());
        }
    }

    const ElementLayout& Layout() const { return layout; }
    const Protocol::Variable& Pattern() const { return pattern; }

    Protocol::Variable Build(uint32_t index, const uint8_t* bytes) const
    {
        Protocol::Variable variable = pattern;
        variable.name = "[" + std::to_string(index) + "]";
        variable.value = IntegerText(layout, bytes);
        if (variable.evaluateName) {
            variable.evaluateName = parentPath + variable.name;
        }
        variable.memoryAddress = CommonUtils::ToHexString(layout.first + index * layout.size, ADDRESS_DIGITS, false);
        return variable;
    }

private:
    const ElementLayout& layout;
    Protocol::Variable pattern;
    std::string parentPath;
};

// Builds children 0, total / 2 and total - 1 from memory and compares them with the
// generic path's, so a formatter or layout this reading does not know of is noticed.
bool SamplesAgree(lldb::SBValue value, uint32_t total, const ChildBuilder& builder, const MakeVariable& makeVariable)
{
    for (const uint32_t sample : {0U, total / 2, total - 1}) {
        const std::optional<std::vector<uint8_t>> bytes = ReadElements(builder.Layout(), sample, sample + 1);
        const Protocol::Variable generic =
            sample == 0 ? builder.Pattern() : makeVariable(value.GetChildAtIndex(sample));
        if (!bytes || builder.Build(sample, bytes->data()) != generic) {
            LOGD("child ", sample, " differs from its memory: the children are read one at a time");
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::vector<Protocol::Variable>> ReadContiguousChildren(lldb::SBValue value, uint32_t total,
    uint32_t begin, uint32_t end, const MakeVariable& makeVariable)
{
    if (begin >= end || end > total) {
        return std::nullopt;
    }
    const std::optional<ElementLayout> layout = FindLayout(value, total);
    if (!layout) {
        return std::nullopt;
    }
    const ChildBuilder builder(*layout, makeVariable(value.GetChildAtIndex(0)));
    const std::optional<std::vector<uint8_t>> bytes = ReadElements(*layout, begin, end);
    if (!bytes || !SamplesAgree(value, total, builder, makeVariable)) {
        return std::nullopt;
    }
    std::vector<Protocol::Variable> variables;
    ReserveLarge(variables, end - begin);
    for (uint32_t index = begin; index < end; ++index) {
        variables.push_back(builder.Build(index, bytes->data() + (index - begin) * layout->size));
    }
    return variables;
}

}  // namespace Dap

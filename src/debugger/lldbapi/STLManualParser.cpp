#include "debugger/lldbapi/STLManualParser.h"

#include <algorithm>
#include <limits>

#include "common/CommonUtils.h"
#include "common/Log.h"
#include "debugger/lldbapi/RawMembers.h"

namespace Dap {
namespace {

// libc++ gives a deque blocks of 4096 bytes, or of 16 elements of 256 bytes and more.
constexpr uint64_t BLOCK_BYTES = 4096;
constexpr uint64_t LARGE_ELEMENT = 256;
constexpr uint64_t LARGE_ELEMENT_BLOCK = 16;
constexpr size_t MIN_CHILD_NAME = 3;

const std::pair<const char*, STLType> TYPE_PREFIXES[] = {
    {"std::deque", STLType::DEQUE},
    {"std::__n1::deque", STLType::DEQUE},
    {"std::queue", STLType::QUEUE},
    {"std::__n1::queue", STLType::QUEUE},
    {"std::stack", STLType::STACK},
    {"std::__n1::stack", STLType::STACK},
    {"std::atomic", STLType::ATOMIC},
    {"std::__n1::atomic", STLType::ATOMIC},
};

// Switches the C++ type category off for the life of a read and then leaves it as
// the caller asks, whichever way the read ends.
class CategoryOff {
public:
    CategoryOff(lldb::SBDebugger debugger, bool leaveEnabled)
        : category(debugger.GetCategory(lldb::eLanguageTypeC_plus_plus_14)), leaveEnabled(leaveEnabled)
    {
        Set(false);
    }
    ~CategoryOff() { Set(leaveEnabled); }
    CategoryOff(const CategoryOff&) = delete;
    CategoryOff& operator=(const CategoryOff&) = delete;

private:
    // Each switch drops LLDB's formatter caches, so only a real change is made.
    void Set(bool enabled)
    {
        if (category.IsValid() && category.GetEnabled() != enabled) {
            category.SetEnabled(enabled);
        }
    }

    lldb::SBTypeCategory category;
    bool leaveEnabled;
};

// Element index of the deque named deque: its slot counts from the start of the
// first block in use, which moves with every push_front and pop_front.
std::string ElementText(const std::string& deque, uint64_t blockSize, int64_t index)
{
    const std::string slot = "(" + deque + ".__start_+" + std::to_string(index) + ")";
    const std::string block = std::to_string(blockSize);
    return "(*(*(" + deque + ".__map_.__begin_+" + slot + "/" + block + ")+" + slot + "%" + block + "))";
}

}  // namespace

struct STLManualParser::DequeLayout {
    uint64_t size = 0;
    uint64_t start = 0;
    uint64_t mapBegin = 0;
    uint64_t pointerSize = 0;
    uint64_t blocks = 0;
    lldb::SBType element;
    uint64_t elementSize = 0;
    uint64_t blockSize = 0;

    // Whether the map names a readable block for the element in slot.
    bool Reaches(lldb::SBProcess process, uint64_t slot) const
    {
        lldb::SBError error;
        const uint64_t block = process.ReadPointerFromMemory(mapBegin + slot / blockSize * pointerSize, error);
        uint8_t first = 0;
        return error.Success() &&
            process.ReadMemory(block + slot % blockSize * elementSize, &first, 1, error) == 1 && error.Success();
    }
};

STLManualParser::STLManualParser(lldb::SBFrame frame, lldb::SBValue value, std::string path, bool categoryOff)
    : frame(std::move(frame)), value(std::move(value)), path(std::move(path)), categoryOff(categoryOff)
{
}

STLType STLManualParser::GetSTLType(lldb::SBValue value)
{
    const char* name = value.IsValid() ? value.GetNonSyntheticValue().GetDisplayTypeName() : nullptr;
    if (name == nullptr || !CommonUtils::EndsWith(name, ">")) {
        return STLType::NONE;
    }
    for (const auto& [prefix, type] : TYPE_PREFIXES) {
        if (CommonUtils::StartsWith(name, prefix)) {
            return type;
        }
    }
    return STLType::NONE;
}

// A probe of every listed value: it reads the raw type's name instead of switching
// the type category, whose every switch drops LLDB's formatter caches.
bool STLManualParser::CheckSTLType(lldb::SBValue value, std::initializer_list<STLType> types)
{
    return std::find(types.begin(), types.end(), GetSTLType(value)) != types.end();
}

bool STLManualParser::IsManualSTLContainer(lldb::SBValue value)
{
    return CheckSTLType(value, {STLType::DEQUE, STLType::STACK, STLType::QUEUE});
}

bool STLManualParser::IsSTLAtomic(lldb::SBValue value)
{
    return CheckSTLType(value, {STLType::ATOMIC});
}

int32_t STLManualParser::GetNumChildren()
{
    const std::optional<DequeLayout> layout = ReadLayout();
    if (!layout) {
        return -1;
    }
    LOGI("numchild of ", Base(), " is ", layout->size, ", size expression is ", DequeText(), ".__size_.__value_");
    return static_cast<int32_t>(layout->size);
}

// One map read per block and no expression: making a value per element costs more
// than reading a large deque should, so the elements come as runs of arrays.
std::vector<STLManualParser::ElementRun> STLManualParser::GetManualSTLChildren(int64_t first, int64_t end)
{
    std::vector<ElementRun> runs;
    const std::optional<DequeLayout> layout = ReadLayout();
    first = std::max<int64_t>(first, 0);
    end = layout ? std::min(end, static_cast<int64_t>(layout->size)) : 0;
    const std::string deque = first < end ? DequeText() : "";
    lldb::SBProcess process = value.GetProcess();
    for (int64_t index = first; index < end;) {
        const uint64_t slot = layout->start + static_cast<uint64_t>(index);
        const uint64_t blockIndex = slot / layout->blockSize;
        const uint64_t offset = slot % layout->blockSize;
        const auto count = static_cast<int64_t>(std::min<uint64_t>(layout->blockSize - offset, end - index));
        lldb::SBError error;
        const uint64_t block =
            process.ReadPointerFromMemory(layout->mapBegin + blockIndex * layout->pointerSize, error);
        if (error.Fail()) {
            LOGW("block ", blockIndex, " of ", deque, " is not readable: ", error.GetCString());
            break;
        }
        lldb::SBType element = layout->element;
        ElementRun run{index, value.CreateValueFromAddress("", block + offset * layout->elementSize,
            element.GetArrayType(static_cast<uint64_t>(count))), {}};
        run.texts.reserve(static_cast<size_t>(count));
        for (int64_t at = index; at < index + count; ++at) {
            run.texts.push_back(ElementText(deque, layout->blockSize, at));
        }
        runs.push_back(std::move(run));
        index += count;
    }
    return runs;
}

lldb::SBValue STLManualParser::RunElement(const ElementRun& run, size_t at)
{
    lldb::SBValue array = run.array;
    lldb::SBType element = array.GetType().GetArrayElementType();
    const std::string name = "[" + std::to_string(run.first + static_cast<int64_t>(at)) + "]";
    return array.CreateValueFromAddress(name.c_str(), array.GetLoadAddress() + at * element.GetByteSize(), element);
}

bool STLManualParser::SetSTLChildByIndex(int32_t index, const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    const std::optional<DequeLayout> layout = ReadLayout();
    if (!layout || index < 0 || static_cast<uint64_t>(index) >= layout->size ||
        !Assign(ElementText(DequeText(), layout->blockSize, index) + "=(" + text + ")")) {
        return false;
    }
    LOGI("set child value to ", text, ", index is ", index);
    return true;
}

bool STLManualParser::SetSTLChildByName(const std::string& name, const std::string& text)
{
    const std::optional<int32_t> index = IndexOfName(name);
    return index && SetSTLChildByIndex(*index, text);
}

lldb::SBValue STLManualParser::Element(int64_t index)
{
    const std::vector<ElementRun> runs = index >= 0 ? GetManualSTLChildren(index, index + 1) : std::vector<ElementRun>();
    return runs.empty() || runs.front().texts.empty() ? lldb::SBValue() : RunElement(runs.front(), 0);
}

lldb::SBValue STLManualParser::ElementNamed(const std::string& name)
{
    const std::optional<int32_t> index = IndexOfName(name);
    return index ? Element(*index) : lldb::SBValue();
}

lldb::SBValue STLManualParser::AtomicMember(lldb::SBValue atomic)
{
    return IsSTLAtomic(atomic) ? RawMember(atomic.GetNonSyntheticValue(), {"__a_", "__a_value"}) : lldb::SBValue();
}

lldb::SBValue STLManualParser::AtomicPayload(lldb::SBValue atomic)
{
    lldb::SBValue member = AtomicMember(atomic);
    lldb::SBType held = atomic.GetNonSyntheticValue().GetType().GetCanonicalType().GetTemplateArgumentType(0);
    const lldb::addr_t address = member.IsValid() ? member.GetLoadAddress() : LLDB_INVALID_ADDRESS;
    if (!held.IsValid() || address == LLDB_INVALID_ADDRESS) {
        return lldb::SBValue();
    }
    return member.CreateValueFromAddress(member.GetName(), address, held);
}

// "[N]" names element N.
std::optional<int32_t> STLManualParser::IndexOfName(const std::string& name)
{
    int index = -1;
    if (name.size() < MIN_CHILD_NAME || name.front() != '[' || name.back() != ']' ||
        !CommonUtils::StrToInt(name.substr(1, name.size() - 2), index) || index < 0) {
        return std::nullopt;
    }
    return index;
}

bool STLManualParser::SetAtomic(const std::string& text)
{
    if (GetSTLType(value) != STLType::ATOMIC) {
        return false;
    }
    return Assign("(" + Base() + ").__a_.__a_value=(" + text + ")");
}

std::optional<STLManualParser::DequeLayout> STLManualParser::ReadLayout()
{
    const STLType type = GetSTLType(value);
    if (type == STLType::ATOMIC || type == STLType::NONE) {
        return std::nullopt;
    }
    lldb::SBDebugger debugger = value.GetTarget().GetDebugger();
    if (!debugger.IsValid()) {
        LOGE("ERROR: invalid sbDebugger.");
        return std::nullopt;
    }
    CategoryOff category(debugger, !categoryOff);
    lldb::SBValue deque = value.GetNonSyntheticValue();
    std::optional<DequeLayout> layout =
        ReadDeque(type == STLType::DEQUE ? deque : deque.GetChildMemberWithName("c"));
    if (!layout) {
        LOGW("the deque layout of ", Base(), " is not readable; it is shown as LLDB presents it");
    }
    return layout;
}

// The raw members, checked against each other, so that a deque of another library
// or one not constructed yet is refused instead of read as garbage.
std::optional<STLManualParser::DequeLayout> STLManualParser::ReadDeque(lldb::SBValue deque)
{
    lldb::SBValue mapBegin = RawMember(deque, {"__map_", "__begin_"});
    const std::optional<uint64_t> size = RawUnsigned(RawMember(deque, {"__size_", "__value_"}));
    const std::optional<uint64_t> start = RawUnsigned(deque.GetChildMemberWithName("__start_"));
    const std::optional<uint64_t> begin = RawUnsigned(mapBegin);
    const std::optional<uint64_t> end = RawUnsigned(RawMember(deque, {"__map_", "__end_"}));
    DequeLayout layout;
    layout.element = mapBegin.GetType().GetPointeeType().GetPointeeType();
    layout.elementSize = layout.element.GetByteSize();
    layout.pointerSize = mapBegin.GetByteSize();
    if (!size || !start || !begin || !end || *end < *begin || layout.elementSize == 0 || layout.pointerSize == 0) {
        return std::nullopt;
    }
    layout.size = *size;
    layout.start = *start;
    layout.mapBegin = *begin;
    layout.blocks = (*end - *begin) / layout.pointerSize;
    layout.blockSize = layout.elementSize < LARGE_ELEMENT ? BLOCK_BYTES / layout.elementSize : LARGE_ELEMENT_BLOCK;
    const bool blocksFit = layout.blocks <= std::numeric_limits<uint64_t>::max() / layout.blockSize;
    const uint64_t slots = blocksFit ? layout.blocks * layout.blockSize : 0;
    const bool sizeFits = layout.size <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) &&
        (layout.size == 0 || (layout.start <= slots && layout.size <= slots - layout.start));
    if (!blocksFit || !sizeFits) {
        return std::nullopt;
    }
    // Members over garbage can claim a map as large as their size needs: the map must
    // also name the blocks of the first and the last element.
    lldb::SBProcess process = deque.GetProcess();
    const bool mapHolds = layout.size == 0 ||
        (layout.Reaches(process, layout.start) && layout.Reaches(process, layout.start + layout.size - 1));
    return mapHolds ? std::optional<DequeLayout>(layout) : std::nullopt;
}

std::string STLManualParser::Base()
{
    if (!path.empty()) {
        return path;
    }
    lldb::SBStream stream;
    if (value.GetExpressionPath(stream) && stream.GetSize() != 0) {
        return std::string(stream.GetData(), stream.GetSize());
    }
    const char* name = value.GetName();
    return name != nullptr ? name : "";
}

// The deque itself: a queue or a stack holds it as its member c.
std::string STLManualParser::DequeText()
{
    return Base() + (GetSTLType(value) == STLType::DEQUE ? "" : ".c");
}

// The value's own frame, where its path names it; the given frame for a value without one.
lldb::SBFrame STLManualParser::Frame()
{
    lldb::SBFrame own = value.GetFrame();
    return own.IsValid() ? own : frame;
}

bool STLManualParser::Assign(const std::string& expression)
{
    lldb::SBFrame where = Frame();
    if (!where.IsValid()) {
        LOGE("ERROR: invalid frame.");
        return false;
    }
    lldb::SBValue result = where.EvaluateExpression(expression.c_str());
    return result.IsValid() && result.GetError().Success();
}

}  // namespace Dap

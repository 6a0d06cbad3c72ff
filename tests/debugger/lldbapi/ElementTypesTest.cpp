// Elements of every kind a client meets (pointers, pointers to pointers, C strings,
// pointers to structs, function and member pointers, enums, wrapped references,
// arrays) in lists, forward lists, maps, hash maps, sets and hash sets, read from
// their nodes on libc++ and libstdc++: each element is shown as LLDB shows its own
// child at that index, down to the members of what it points to (LLDB shows none of a
// libstdc++ hash table), and holds the program's value, as LLDB shows the local the
// program put into the container.
#include <map>

#include "debugger/lldbapi/NodeContainerFixture.h"

namespace Dap::Test {
namespace {

// How far down an element's children are compared: a pointer to a pointer's pointee.
constexpr int DEPTH = 2;

// One kind of element: the program holds its two values in the locals name0 and
// name1 and puts them into nameList, nameForward, nameMap and nameHash (keyed 0 and
// 1), and where the type can be a key into nameSet and nameHashSet.
struct ElementType {
    const char* name;
    bool keys;
};

const ElementType TYPES[] = {
    {"pointer", true},
    {"pointerToPointer", true},
    {"text", true},
    {"structPointer", true},
    {"function", true},
    {"member", false},
    {"method", false},
    {"color", true},
    {"shade", true},
    {"wrapped", false},
    {"array", false},
};

enum class Holds { SEQUENCE, MAP, SET };

struct ContainerKind {
    const char* suffix;
    Holds holds;
    bool hashTable;
};

const ContainerKind KINDS[] = {
    {"List", Holds::SEQUENCE, false},
    {"Forward", Holds::SEQUENCE, false},
    {"Map", Holds::MAP, false},
    {"Hash", Holds::MAP, true},
    {"Set", Holds::SET, false},
    {"HashSet", Holds::SET, true},
};

class ElementTypesTest : public NodeContainerFixture {
protected:
    std::string StopMarker() const override { return "BREAK elements"; }
    const char* Program() const override { return GetParam().program; }
    const char* Source() const override { return DEBUGGEE_ELEMENTS_SOURCE; }

    void SetUp() override
    {
        NodeContainerFixture::SetUp();
        const auto listed = Variables(ScopeReference("Locals", CALLER_FRAME));
        for (const Protocol::Variable& local : listed->variables) {
            locals[local.name] = local;
        }
        frame = debugger->sbTarget.GetProcess().GetSelectedThread().GetFrameAtIndex(CALLER_FRAME);
    }

    // What the program put into a container of type at index: its local of that index
    // (a map's mapped value), or, in a set, the local that shows the same.
    lldb::SBValue ProgramValue(const ElementType& type, Holds holds, const Protocol::Variable& element, uint32_t index)
    {
        const std::string base = type.name;
        if (holds != Holds::SET) {
            return frame.FindVariable((base + std::to_string(index)).c_str());
        }
        for (const char* suffix : {"0", "1"}) {
            lldb::SBValue local = frame.FindVariable((base + suffix).c_str());
            std::string text;
            ValueDescription(local, debugger).GetValueDescription(text);
            if (text == element.value) {
                return local;
            }
        }
        ADD_FAILURE() << element.value << " is none of the program's values";
        return lldb::SBValue();
    }

    // The element, or the mapped value of a map's element, and which of the program's
    // values that is.
    std::pair<Protocol::Variable, uint32_t> Held(Holds holds, const Protocol::Variable& element, uint32_t index)
    {
        if (holds != Holds::MAP) {
            return {element, index};
        }
        const std::vector<Protocol::Variable> pair = Variables(element.variablesReference)->variables;
        EXPECT_EQ(pair.size(), 2U);
        if (pair.size() != 2) {
            return {element, index};
        }
        return {pair[1], static_cast<uint32_t>(std::stoul(pair[0].value))};
    }

    std::map<std::string, Protocol::Variable> locals;
    lldb::SBFrame frame;
};

TEST_P(ElementTypesTest, EveryElementShowsTheProgramsValueAsLLDBShowsItsOwnChild)
{
    for (const ElementType& type : TYPES) {
        for (const ContainerKind& kind : KINDS) {
            const std::string name = type.name + std::string(kind.suffix);
            if (locals.count(name) == 0) {
                continue;
            }
            SCOPED_TRACE(name);
            const Protocol::Variable& container = locals[name];
            EXPECT_EQ(container.value.substr(container.value.size() - std::min<size_t>(container.value.size(), 6)),
                "size=2");
            ASSERT_NE(container.variablesReference, 0);
            lldb::SBValue value = ValueOf(container);
            const std::vector<Protocol::Variable> elements = Variables(container.variablesReference)->variables;
            ASSERT_EQ(elements.size(), 2U);
            for (uint32_t index = 0; index < elements.size(); ++index) {
                if (index < value.GetNumChildren()) {
                    ExpectShownAsLLDBShowsDown(elements[index], value.GetChildAtIndex(index), DEPTH);
                }
                const auto [held, which] = Held(kind.holds, elements[index], index);
                ExpectHoldsValueOf(held, ProgramValue(type, kind.holds, held, which), DEPTH);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ElementTypesTest,
    testing::ValuesIn(BothLibraries(DEBUGGEE_ELEMENTS_LIBCXX, DEBUGGEE_ELEMENTS_LIBSTDCXX)), BuildName);

}  // namespace
}  // namespace Dap::Test

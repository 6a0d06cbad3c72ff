// A DAP client looks through the built adapter at containers of every kind of element
// it meets (pointers, pointers to pointers, C strings, pointers to structs, function
// and member pointers, enums, wrapped references, arrays) on the element debuggee,
// built with libc++ and with libstdc++: each element of a list, forward list, map,
// hash map, set and hash set, and what it points to, shows the program's value as
// the client is shown the local the program put there.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e/CallerFrameSession.h"
#include "support/DebuggeeBuild.h"

namespace Dap::Test {
namespace {

// How far down children are shown: a pointer to a pointer's pointee.
constexpr int DEPTH = 2;

// The element kinds, as the debuggee names their two locals (name0, name1) and their
// containers (nameList, nameMap, ...).
const char* const TYPES[] = {"pointer", "pointerToPointer", "text", "structPointer", "function", "member", "method",
    "color", "shade", "wrapped", "array"};

struct ContainerKind {
    const char* suffix;
    bool map;
    bool set;
    bool hashTable;
};

const ContainerKind KINDS[] = {
    {"List", false, false, false},
    {"Forward", false, false, false},
    {"Map", true, false, false},
    {"Hash", true, false, true},
    {"Set", false, true, false},
    {"HashSet", false, true, true},
};

class ElementContainerTest : public CallerFrameSession, public testing::WithParamInterface<DebuggeeBuild> {
protected:
    void SetUp() override
    {
        StopAtMarker(GetParam().program, DEBUGGEE_ELEMENTS_SOURCE, "BREAK elements");
        for (const Json& local : Children(locals)) {
            shown[local.value("name", "")] = local;
        }
    }

    // The value and, depth levels down, the children as name=value, whatever the
    // value itself is named or typed (a local's type may be an alias): a pointee is
    // named after its pointer.
    std::string Render(const Json& variable, int depth)
    {
        std::string text = variable.value("value", "");
        const int64_t reference = variable.value("variablesReference", int64_t{0});
        if (reference == 0 || depth == 0) {
            return text;
        }
        std::string children;
        for (const Json& child : Children(reference)) {
            const std::string name = child.value("name", "");
            children += (children.empty() ? "" : ",") + (name.starts_with("*") ? "*" : name) + "=" +
                Render(child, depth - 1);
        }
        return text + "{" + children + "}";
    }

    // What the elements of a container hold, in the program's order of its values: a
    // map's elements by key, a set's sorted.
    std::vector<std::string> Held(const ContainerKind& kind, const Json& elements)
    {
        std::vector<std::string> held(elements.size());
        for (size_t index = 0; index < elements.size(); ++index) {
            const Json& element = elements[index];
            if (!kind.map) {
                held[index] = Render(element, DEPTH);
                continue;
            }
            const Json pair = Children(element.value("variablesReference", int64_t{0}));
            EXPECT_EQ(pair.size(), 2U) << element.dump();
            const size_t key = pair.size() == 2 ? std::stoul(pair[0].value("value", "")) : index;
            if (pair.size() == 2 && key < held.size()) {
                held[key] = Render(pair[1], DEPTH);
            }
        }
        if (kind.set) {
            std::sort(held.begin(), held.end());
        }
        return held;
    }

    std::map<std::string, Json> shown;
};

TEST_P(ElementContainerTest, EveryElementShowsTheProgramsValue)
{
    for (const char* type : TYPES) {
        std::vector<std::string> program = {Render(shown[type + std::string("0")], DEPTH),
            Render(shown[type + std::string("1")], DEPTH)};
        for (const ContainerKind& kind : KINDS) {
            const std::string name = type + std::string(kind.suffix);
            if (shown.count(name) == 0) {
                continue;
            }
            SCOPED_TRACE(name);
            const Json& container = shown[name];
            EXPECT_EQ(container.value("indexedVariables", 0), 2);
            const int64_t reference = container.value("variablesReference", int64_t{0});
            ASSERT_NE(reference, 0);
            std::vector<std::string> expected = program;
            if (kind.set) {
                std::sort(expected.begin(), expected.end());
            }
            EXPECT_EQ(Held(kind, Children(reference)), expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ElementContainerTest,
    testing::ValuesIn(BothLibraries(DEBUGGEE_ELEMENTS_LIBCXX, DEBUGGEE_ELEMENTS_LIBSTDCXX)), BuildName);

}  // namespace
}  // namespace Dap::Test

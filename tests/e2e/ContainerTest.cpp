// A DAP client inspects the deques, queues, stacks and atomics of the container
// debuggee through the built adapter, once built with libc++ (read by the adapter
// itself) and once with libstdc++ (shown as LLDB presents it). The debuggee stops
// in Show; the containers live in the frame of its caller.
#include <ostream>
#include <string>
#include <vector>

#include "e2e/CallerFrameSession.h"

namespace Dap::Test {
namespace {

struct Build {
    const char* name;
    const char* program;
    bool readByAdapter;
};

const Build LIBCXX = {"libcxx", DEBUGGEE_CONTAINERS_LIBCXX, true};
const Build LIBSTDCXX = {"libstdcxx", DEBUGGEE_CONTAINERS_LIBSTDCXX, false};

// The evaluate name of element index of the libc++ deque named deque, whose blocks hold block elements.
std::string ElementText(const std::string& deque, int index, int block)
{
    const std::string slot = "(" + deque + ".__start_+" + std::to_string(index) + ")";
    return "(*(*(" + deque + ".__map_.__begin_+" + slot + "/" + std::to_string(block) + ")+" + slot + "%" +
        std::to_string(block) + "))";
}

class ContainerSession : public CallerFrameSession {
protected:
    // Launches program and stops in Show, whose caller holds the containers.
    void StopInShow(const Build& build, const Json& launchExtras = Json::object())
    {
        StopAtMarker(build.program, DEBUGGEE_CONTAINERS_SOURCE, "BREAK containers", launchExtras);
        EXPECT_EQ(callerName, "Inspect(int)");
    }

    Json Evaluate(const std::string& expression)
    {
        return Body("evaluate", {{"expression", expression}, {"frameId", callerFrame}});
    }

    static std::vector<std::string> Values(const Json& variables)
    {
        std::vector<std::string> values;
        for (const Json& variable : variables) {
            values.push_back(variable.value("name", "") + "=" + variable.value("value", ""));
        }
        return values;
    }
};

// What a local shows: its value text and its children as name=value.
struct Shown {
    const char* local;
    const char* value;
    std::vector<std::string> children;
};

struct ContainerCase {
    Build build;
    std::vector<Shown> shown;
};

void PrintTo(const ContainerCase& param, std::ostream* out)
{
    *out << param.build.name;
}

class ContainerTest : public ContainerSession, public testing::WithParamInterface<ContainerCase> {};

// Elements come in order after push_front and pop_front, which move the deque's
// start within its first block.
TEST_P(ContainerTest, LocalsShowSizesAndElementsInOrder)
{
    StopInShow(GetParam().build);
    for (const Shown& shown : GetParam().shown) {
        SCOPED_TRACE(shown.local);
        const Json variable = Child(locals, shown.local);
        EXPECT_EQ(variable.value("value", ""), shown.value);
        const int64_t reference = variable.value("variablesReference", int64_t{0});
        EXPECT_EQ(reference == 0, shown.children.empty());
        if (reference != 0) {
            EXPECT_EQ(Values(Children(reference)), shown.children);
        }
    }
}

// Children of the adapter's reading carry expressions on the deque's members as
// evaluate names; LLDB's own children are named through the member that points at them.
TEST_P(ContainerTest, EvaluateAnswersTheSizeAndElementsEvaluateByTheirNames)
{
    const Build& build = GetParam().build;
    StopInShow(build);
    const Json front = Evaluate("front");
    EXPECT_EQ(front.value("result", ""), "size=5");
    EXPECT_EQ(front.value("indexedVariables", 0), 5);
    const Json second = Children(front.value("variablesReference", int64_t{0}))[1];
    EXPECT_EQ(second.value("value", ""), "0");
    const std::string name = second.value("evaluateName", "");
    if (build.readByAdapter) {
        EXPECT_EQ(name, ElementText("front", 1, 1024));
    }
    EXPECT_EQ(Evaluate(name).value("result", ""), "0");
    EXPECT_EQ(Evaluate("empty").value("result", ""), "size=0");
    EXPECT_EQ(Evaluate("empty").value("variablesReference", 0), 0);
}

// Setting an element of a deque changes the debuggee in both builds: through the
// element's expression where the adapter reads the deque, through LLDB's child otherwise.
TEST_P(ContainerTest, SetVariableOnAnElementChangesTheDebuggee)
{
    StopInShow(GetParam().build);
    const int64_t filled = Child(locals, "filled").value("variablesReference", int64_t{0});
    const Json set = Body("setVariable", {{"variablesReference", filled}, {"name", "[2]"}, {"value", "40 + 2"}});
    EXPECT_EQ(set.value("value", ""), "42");
    EXPECT_EQ(Values(Children(filled)), (std::vector<std::string>{"[0]=0", "[1]=10", "[2]=42", "[3]=30", "[4]=40"}));
}

// Every container read, a successful one and one that fails (a libc++ deque over
// garbage, any libstdc++ deque), leaves LLDB's C++ formatters on: the category is
// enabled, and a string and a plain struct read afterwards are shown as before.
TEST_P(ContainerTest, FormattersStayOnAfterEveryRead)
{
    StopInShow(GetParam().build);
    for (const char* container : {"filled", "*garbage"}) {
        SCOPED_TRACE(container);
        client.Call("evaluate", {{"expression", container}, {"frameId", callerFrame}});
        const Json categories = Body("debugInConsole", {{"debugCommand", "type category list cplusplus"}});
        EXPECT_NE(categories.value("output", "").find("cplusplus (enabled)"), std::string::npos) << categories.dump();
        EXPECT_EQ(Evaluate("label").value("result", ""), "\"dock\"");
        const Json plain = Evaluate("plain");
        EXPECT_EQ(Values(Children(plain.value("variablesReference", int64_t{0}))),
            (std::vector<std::string>{"first=1", "second=2"}));
    }
    EXPECT_NE(LogText().find("is not readable; it is shown as LLDB presents it"), std::string::npos);
}

// With the container view off LLDB's C++ formatters stay off too: a deque is
// described like any other structure, from the first evaluation after the stop on.
TEST_P(ContainerTest, PlainViewDescribesADequeAlikeEveryTime)
{
    StopInShow(GetParam().build, {{"showVisualSTL", false}});
    for (const char* deque : {"filled", "front"}) {
        SCOPED_TRACE(deque);
        EXPECT_EQ(Evaluate(deque).value("result", ""), "{...}");
        EXPECT_EQ(Evaluate(deque).value("result", ""), "{...}");
    }
}

std::vector<std::string> Numbered(const std::vector<std::string>& values)
{
    std::vector<std::string> numbered;
    for (size_t index = 0; index < values.size(); ++index) {
        numbered.push_back("[" + std::to_string(index) + "]=" + values[index]);
    }
    return numbered;
}

const std::vector<Shown> SHOWN_BY_ADAPTER = {
    {"empty", "size=0", {}},
    {"filled", "size=5", Numbered({"0", "10", "20", "30", "40"})},
    {"front", "size=5", Numbered({"-1", "0", "1", "2", "3"})},
    {"waiting", "size=3", Numbered({"200", "300", "400"})},
    {"pile", "size=3", Numbered({"7", "8", "9"})},
    {"nested", "size=3", Numbered({"size=1", "size=2", "size=0"})},
};

const std::vector<Shown> SHOWN_BY_LLDB = {
    {"empty", "size=0", {}},
    {"filled", "size=5", Numbered({"0", "10", "20", "30", "40"})},
    {"front", "size=5", Numbered({"-1", "0", "1", "2", "3"})},
    {"waiting", "{...}", {"c=size=3"}},
    {"pile", "{...}", {"c=size=3"}},
    {"nested", "size=3", Numbered({"size=1", "size=2", "size=0"})},
};

INSTANTIATE_TEST_SUITE_P(Builds, ContainerTest,
    testing::Values(ContainerCase{LIBCXX, SHOWN_BY_ADAPTER}, ContainerCase{LIBSTDCXX, SHOWN_BY_LLDB}),
    [](const testing::TestParamInfo<ContainerCase>& info) { return std::string(info.param.build.name); });

// What only the adapter's reading of the libc++ build shows.
class LibcxxContainerTest : public ContainerSession {
protected:
    void SetUp() override { StopInShow(LIBCXX); }
};

// After two pop_front the first element is 2; pages start and end where asked.
TEST_F(LibcxxContainerTest, ChildrenArePagedByStartAndCount)
{
    const Json popped = Child(locals, "popped");
    EXPECT_EQ(popped.value("value", ""), "size=1998");
    EXPECT_EQ(popped.value("indexedVariables", 0), 1998);
    const int64_t reference = popped.value("variablesReference", int64_t{0});
    EXPECT_EQ(Values(Children(reference, 0, 2)), (std::vector<std::string>{"[0]=2", "[1]=3"}));
    EXPECT_EQ(Values(Children(reference, 1020, 3)),
        (std::vector<std::string>{"[1020]=1022", "[1021]=1023", "[1022]=1024"}));
    EXPECT_EQ(Values(Children(reference, 1996)), (std::vector<std::string>{"[1996]=1998", "[1997]=1999"}));
    EXPECT_TRUE(Children(reference, 1998, 5).empty());
    EXPECT_EQ(Children(reference).size(), 1998U);
}

// A deque of deques and a deque inside a struct: the inner elements evaluate by
// the paths of their containers.
TEST_F(LibcxxContainerTest, NestedDequesAndMembersAreReadByTheirPaths)
{
    const int64_t nested = Child(locals, "nested").value("variablesReference", int64_t{0});
    const Json inner = Children(nested)[1];
    const std::string innerName = ElementText("nested", 1, 85);
    EXPECT_EQ(inner.value("evaluateName", ""), innerName);
    const Json innerElements = Children(inner.value("variablesReference", int64_t{0}));
    EXPECT_EQ(Values(innerElements), (std::vector<std::string>{"[0]=2", "[1]=3"}));
    EXPECT_EQ(innerElements[1].value("evaluateName", ""), ElementText(innerName, 1, 1024));

    const Json items = Child(Child(locals, "holder").value("variablesReference", int64_t{0}), "items");
    EXPECT_EQ(items.value("value", ""), "size=3");
    const Json third = Children(items.value("variablesReference", int64_t{0}))[2];
    EXPECT_EQ(third.value("evaluateName", ""), ElementText("holder.items", 2, 1024));
    EXPECT_EQ(Evaluate(third.value("evaluateName", "")).value("result", ""), "7");
}

// Elements of a queue and a nested deque, and atomics (a local and a struct member)
// are assigned in the caller's frame; names and texts that do not fit are refused.
TEST_F(LibcxxContainerTest, SetVariableAssignsElementsAndAtomics)
{
    const int64_t waiting = Child(locals, "waiting").value("variablesReference", int64_t{0});
    const Json set = Body("setVariable", {{"variablesReference", waiting}, {"name", "[0]"}, {"value", "250"}});
    EXPECT_EQ(set.value("value", ""), "250");
    EXPECT_EQ(Values(Children(waiting))[0], "[0]=250");
    Body("setVariable", {{"variablesReference", locals}, {"name", "counter"}, {"value", "7"}});
    EXPECT_EQ(Evaluate("counter.__a_.__a_value").value("result", ""), "7");
    const int64_t holder = Child(locals, "holder").value("variablesReference", int64_t{0});
    Body("setVariable", {{"variablesReference", holder}, {"name", "hits"}, {"value", "9"}});
    EXPECT_EQ(Evaluate("holder.hits.__a_.__a_value").value("result", ""), "9");

    struct Refused {
        const char* name;
        const char* value;
        const char* message;
    };
    for (const Refused& refused : {Refused{"front", "5", "Failed to set variable."},
             Refused{"[7]", "5", "Failed to set variable."},
             Refused{"[0]", "nosuchname", "\"nosuchname\" is a invalid expression!"}}) {
        auto response = client.Call("setVariable",
            {{"variablesReference", waiting}, {"name", refused.name}, {"value", refused.value}});
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->value("success", true)) << refused.name;
        EXPECT_EQ(response->value("message", ""), refused.message);
    }
}

}  // namespace
}  // namespace Dap::Test

// variables on the inspection debuggee: scopes, children, paths and paging.
#include "debugger/lldbapi/InspectionFixture.h"

namespace Dap::Test {
namespace {

// Statics and Globals are offered only with this setting on; the settings are read, changed and
// written back as a whole.
class InspectionVariablesTest : public InspectionFixture {
protected:
    void ShowStatics()
    {
        DebuggerSettings settings = debugger->GetSettings();
        settings.showStaticGlobalVars = true;
        debugger->SetSettings(settings);
    }
};

// Each row gives a local's name, its declared type and its expected value text; a struct reads
// "{...}" and an array reads as its length in brackets. Every local must carry its name as
// evaluateName, isVarCreated, an 18-character memory address and the debuggee's source as its
// declaration.
TEST_F(InspectionVariablesTest, LocalsShowValuesTypesAndPlaceholders)
{
    struct Expected {
        const char* name;
        const char* type;
        const char* value;  // nullptr: only checked to be present
    };
    const Expected rows[] = {
        {"argument", "int", "1"},
        {"point", "Point", "{...}"},
        {"values", "int[10]", "[10]"},
        {"flag", "bool", "false"},
        {"globalCounter", "int", "99"},
        {"pointer", "int *", nullptr},
        {"function", "int (*)(int)", nullptr},
        {"plain", "char", nullptr},
        {"small", "signed char", nullptr},
        {"byte", "unsigned char", nullptr},
    };
    auto locals = Variables(ScopeReference("Locals"));
    ASSERT_TRUE(locals->success);
    for (const Expected& row : rows) {
        const Protocol::Variable* variable = Find(locals->variables, row.name);
        ASSERT_NE(variable, nullptr) << row.name;
        EXPECT_EQ(variable->type, row.type) << row.name;
        if (row.value != nullptr) {
            EXPECT_EQ(variable->value, row.value) << row.name;
        }
        EXPECT_EQ(variable->evaluateName, row.name);
        EXPECT_EQ(variable->isVarCreated, true);
        ASSERT_TRUE(variable->memoryAddress);
        EXPECT_EQ(variable->memoryAddress->size(), 18U);
        ASSERT_TRUE(variable->declaredSource);
        EXPECT_EQ(variable->declaredSource->path, DEBUGGEE_INSPECTION_SOURCE);
    }
    EXPECT_EQ(Find(locals->variables, "argument")->declaredLine, LineOf("INSPECT function"));
    // A child count is split by kind: the ten-element array reports 10 indexed children and Point
    // reports 2 named ones.
    EXPECT_EQ(Find(locals->variables, "values")->indexedVariables, 10);
    EXPECT_EQ(Find(locals->variables, "point")->namedVariables, 2);
    EXPECT_NE(Find(locals->variables, "pointer")->value, "??");
    // Only a pointer to a function carries a memory reference: its value text.
    const Protocol::Variable* function = Find(locals->variables, "function");
    ASSERT_TRUE(function->memoryReference);
    EXPECT_EQ(function->memoryReference->rfind("0x", 0), 0U);
    EXPECT_FALSE(Find(locals->variables, "pointer")->memoryReference);
}

// Locals declared on or after the current line are hidden. At the stop neither counter nor later
// is listed. After one next, the stop is on the line that declares later, so counter shows but
// later is still hidden. After another next, later shows too.
TEST_F(InspectionVariablesTest, LocalsDeclaredOnOrAfterTheCurrentLineAreHidden)
{
    auto locals = Variables(ScopeReference("Locals"));
    EXPECT_EQ(Find(locals->variables, "counter"), nullptr);
    EXPECT_EQ(Find(locals->variables, "later"), nullptr);
    ASSERT_TRUE((Step<Protocol::NextRequest, Protocol::NextResponse>()->success));
    ASSERT_EQ(CurrentLine(), LineOf("LATER declared"));
    locals = Variables(ScopeReference("Locals"));
    EXPECT_NE(Find(locals->variables, "counter"), nullptr);
    EXPECT_EQ(Find(locals->variables, "later"), nullptr);
    ASSERT_TRUE((Step<Protocol::NextRequest, Protocol::NextResponse>()->success));
    EXPECT_NE(Find(Variables(ScopeReference("Locals"))->variables, "later"), nullptr);
}

// A child's evaluateName joins its parent's path with ".member" or "[index]", so y inside origin
// becomes "shape.origin.y" and the fourth side becomes "shape.sides[3]".
TEST_F(InspectionVariablesTest, ChildrenCarryEvaluateNamePaths)
{
    const Protocol::Variable shape = Local("shape");
    ASSERT_NE(shape.variablesReference, 0);
    auto members = Variables(shape.variablesReference);
    ASSERT_TRUE(members->success);
    const Protocol::Variable* origin = Find(members->variables, "origin");
    const Protocol::Variable* sides = Find(members->variables, "sides");
    const Protocol::Variable* name = Find(members->variables, "name");
    ASSERT_TRUE(origin && sides && name);
    EXPECT_EQ(origin->evaluateName, "shape.origin");
    EXPECT_EQ(sides->evaluateName, "shape.sides");
    EXPECT_NE(name->value.find("square"), std::string::npos);
    EXPECT_EQ(Find(members->variables, "filled")->value, "true");
    auto originMembers = Variables(origin->variablesReference);
    EXPECT_EQ(Find(originMembers->variables, "y")->evaluateName, "shape.origin.y");
    EXPECT_EQ(Find(originMembers->variables, "y")->value, "2");
    auto sideValues = Variables(sides->variablesReference);
    ASSERT_EQ(sideValues->variables.size(), 4U);
    EXPECT_EQ(sideValues->variables[3].name, "[3]");
    EXPECT_EQ(sideValues->variables[3].evaluateName, "shape.sides[3]");
    EXPECT_EQ(sideValues->variables[3].value, "40");
    // The same reference asked twice gives the same child references.
    EXPECT_EQ(Variables(shape.variablesReference)->variables, members->variables);
}

// The base-class part is listed under the class name without an evaluateName, yet its members keep
// the object's own path, "derived.baseValue", with no step through Base.
TEST_F(InspectionVariablesTest, ABaseClassPartKeepsTheObjectsPath)
{
    auto parts = Variables(Local("derived").variablesReference);
    ASSERT_EQ(parts->variables.size(), 2U);
    const Protocol::Variable& base = parts->variables[0];
    EXPECT_EQ(base.name, "Base");
    EXPECT_FALSE(base.evaluateName);
    auto baseMembers = Variables(base.variablesReference);
    EXPECT_EQ(Find(baseMembers->variables, "baseValue")->evaluateName, "derived.baseValue");
    EXPECT_EQ(parts->variables[1].evaluateName, "derived.derivedValue");
}

// Rows give start, count and the names expected from the ten-element array. A count of 0 reads to
// the end, so {8, 0} gives [8] and [9]. A count past the end is cut, and a start of 10 gives
// nothing. For start -2 with count 3, the window -2 to 0 is cut to [0]. A negative count gives
// nothing.
TEST_F(InspectionVariablesTest, ChildrenArePagedByStartAndCount)
{
    const int64_t values = Local("values").variablesReference;
    struct Page {
        std::optional<int64_t> start;
        std::optional<int64_t> count;
        std::vector<std::string> names;
    };
    const Page pages[] = {
        {2, 3, {"[2]", "[3]", "[4]"}},
        {8, 0, {"[8]", "[9]"}},
        {std::nullopt, std::nullopt, {"[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]"}},
        {7, 100, {"[7]", "[8]", "[9]"}},
        {10, 5, {}},
        {-2, 3, {"[0]"}},
        {3, -1, {}},
    };
    for (const Page& page : pages) {
        auto response = Variables(values, page.start, page.count);
        ASSERT_TRUE(response->success);
        std::vector<std::string> names;
        for (const auto& variable : response->variables) {
            names.push_back(variable.name);
        }
        EXPECT_EQ(names, page.names) << page.start.value_or(0) << "," << page.count.value_or(0);
    }
    // A one-element page from index 5 holds the element whose value text is "5".
    EXPECT_EQ(Variables(values, 5, 1)->variables.at(0).value, "5");
}

// LLDB qualifies the globals of a frame with "::" where a local hides one of them.
TEST_F(InspectionVariablesTest, StaticsGlobalsAndRegisters)
{
    ShowStatics();
    // A name is looked up plain, then with the "::" prefix that LLDB adds; "absent" is returned if
    // neither is found.
    auto valueOf = [](const std::vector<Protocol::Variable>& variables, const std::string& name) {
        const Protocol::Variable* found = Find(variables, name);
        found = found != nullptr ? found : Find(variables, "::" + name);
        return found != nullptr ? found->value : std::string("absent");
    };
    // Statics holds the function-local and the file-level static but no global. Globals holds the
    // plain globals and leaves out the file static and the thread-local.
    auto statics = Variables(ScopeReference("Statics"));
    ASSERT_TRUE(statics->success);
    EXPECT_EQ(valueOf(statics->variables, "staticLocal"), "5");
    EXPECT_EQ(valueOf(statics->variables, "fileStatic"), "11");
    EXPECT_EQ(valueOf(statics->variables, "globalCounter"), "absent");
    auto globals = Variables(ScopeReference("Globals"));
    EXPECT_EQ(valueOf(globals->variables, "globalCounter"), "7");
    EXPECT_EQ(valueOf(globals->variables, "globalArray"), "[3]");
    EXPECT_EQ(valueOf(globals->variables, "fileStatic"), "absent");
    EXPECT_EQ(valueOf(globals->variables, "threadLocalValue"), "absent");
    auto registerSets = Variables(ScopeReference("Registers"));
    ASSERT_FALSE(registerSets->variables.empty());
    // The first register set is a group with children and no type; its rip value is "0x" followed
    // by 16 more characters.
    const Protocol::Variable& general = registerSets->variables[0];
    EXPECT_FALSE(general.type);
    ASSERT_NE(general.variablesReference, 0);
    auto registers = Variables(general.variablesReference);
    const std::string rip = valueOf(registers->variables, "rip");
    EXPECT_EQ(rip.rfind("0x", 0), 0U) << rip;
    EXPECT_EQ(rip.size(), 18U) << rip;
}

TEST_F(InspectionVariablesTest, AFrameOrUnknownReferenceHasNoVariables)
{
    const char* expected = "ERROR: container type is not supported.";
    // Neither a frame id nor an unknown number names a container, and both are refused with the
    // same message.
    EXPECT_EQ(Variables(StackTrace()->stackFrames[0].id)->message, expected);
    EXPECT_EQ(Variables(12)->message, expected);
    EXPECT_FALSE(Variables(12)->success);
}

}  // namespace
}  // namespace Dap::Test

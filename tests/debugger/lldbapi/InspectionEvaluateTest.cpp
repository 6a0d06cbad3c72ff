// evaluate and setVariable on the inspection debuggee.
#include "debugger/lldbapi/InspectionFixture.h"
#include "debugger/lldbapi/handler/SetVariableApiHandler.h"

namespace Dap::Test {
namespace {

// Tests the evaluate and setVariable requests, sent through the fixture's command map, on the
// inspection debuggee stopped at its first marker line. It checks results, types, memory addresses
// and child references of evaluated expressions, picks lower frames by the ids the stack trace
// gives, and checks the texts of refused requests. The setVariable tests write locals, members and
// array elements, then read them back with evaluate. Writes made earlier in a test are seen by
// later rows of the same test.
class InspectionEvaluateTest : public InspectionFixture {};

TEST_F(InspectionEvaluateTest, NamesAndExpressionsOfTheSelectedFrame)
{
    struct Row {
        const char* expression;
        const char* result;
        const char* type;
    };
    const Row rows[] = {
        {"argument", "1", "int"},
        {"globalCounter", "99", "int"},  // the local hides the global
        {"::globalCounter", "7", "int"},
        {"staticLocal", "5", "int"},
        {"fileStatic", "11", "int"},
        {"threadLocalValue", "13", "int"},
        {"point.y + 1", "5", "int"},
        {"flag", "false", "bool"},
        {"values", "[10]", "int[10]"},
    };
    for (const Row& row : rows) {
        // Each expression is evaluated once with no frame id and once with -1, and both must
        // answer the same.
        for (std::optional<int64_t> frameId : {std::optional<int64_t>(), std::optional<int64_t>(-1)}) {
            auto response = Evaluate(row.expression, frameId);
            ASSERT_TRUE(response->success) << row.expression << ": " << response->message.value_or("");
            EXPECT_EQ(response->result, row.result) << row.expression;
            EXPECT_EQ(response->type, row.type) << row.expression;
            ASSERT_TRUE(response->memoryAddress);
            // The address must be 18 characters long, the length of a 0x prefix followed by 16 hex
            // digits.
            EXPECT_EQ(response->memoryAddress->size(), 18U);
        }
    }
}

TEST_F(InspectionEvaluateTest, ValuesWithChildrenGetAStableReference)
{
    auto point = Evaluate("point");
    ASSERT_TRUE(point->success);
    EXPECT_EQ(point->result, "{...}");
    EXPECT_EQ(point->namedVariables, 2);
    EXPECT_FALSE(point->indexedVariables);
    ASSERT_NE(point->variablesReference, 0);
    // Evaluating the same expression again must hand back the same reference, so a client can
    // reuse one it already holds.
    EXPECT_EQ(Evaluate("point")->variablesReference, point->variablesReference);
    auto members = Variables(point->variablesReference);
    ASSERT_EQ(members->variables.size(), 2U);
    EXPECT_EQ(members->variables[1].evaluateName, "point.y");
    auto values = Evaluate("values");
    EXPECT_EQ(values->indexedVariables, 10);
    // A computed int has no children, so its reference is 0.
    EXPECT_EQ(Evaluate("argument + 1")->variablesReference, 0);
    auto pointer = Evaluate("pointer");
    ASSERT_TRUE(pointer->memoryReference);
    // rfind with position 0 only matches at the start, so this checks for a 0x prefix.
    EXPECT_EQ(pointer->memoryReference->rfind("0x", 0), 0U);
    // A plain int gets no memory reference, while the pointer above does.
    EXPECT_FALSE(Evaluate("argument")->memoryReference);
}

TEST_F(InspectionEvaluateTest, ALowerFrameIsNamedByItsId)
{
    ASSERT_TRUE(ContinueTo("BREAK deep"));
    auto frames = StackTrace();
    // After continuing to the deeper marker, the local named level in frame k must read k.
    EXPECT_EQ(Evaluate("level", frames->stackFrames[0].id)->result, "0");
    EXPECT_EQ(Evaluate("level", frames->stackFrames[2].id)->result, "2");
    EXPECT_EQ(Evaluate("argument", frames->stackFrames[4].id)->result, "1");
}

TEST_F(InspectionEvaluateTest, FailuresCarryTheirTexts)
{
    auto unknownFrame = Evaluate("argument", 5);
    EXPECT_FALSE(unknownFrame->success);
    EXPECT_EQ(unknownFrame->message, "ERROR: Invalid frameId.");
    auto point = Evaluate("point");
    // A variables reference passed as a frame id is refused with the same text as an unknown id.
    EXPECT_EQ(Evaluate("argument", point->variablesReference)->message, "ERROR: Invalid frameId.");
    auto wrong = Evaluate("noSuchName + 1");
    EXPECT_FALSE(wrong->success);
    // LLDB's message is expected to name the unknown identifier.
    EXPECT_NE(wrong->message.value_or("").find("noSuchName"), std::string::npos) << wrong->message.value_or("");
}

TEST_F(InspectionEvaluateTest, SetVariableWritesIntsBoolsAndMembers)
{
    const int64_t locals = ScopeReference("Locals");
    struct Row {
        const char* name;
        const char* text;
        const char* answer;
        const char* check;
    };
    // The text is evaluated as an expression: surrounding spaces are ignored, and the last row
    // reads argument after the first row set it to 5, so 5 * 2 gives 10.
    const Row rows[] = {
        {"argument", "  2+3  ", "5", "argument"},
        {"flag", "true", "true", "flag"},
        {"flag", "false", "false", "flag"},
        {"globalCounter", "argument * 2", "10", "globalCounter"},
    };
    for (const Row& row : rows) {
        auto response = SetVariable(locals, row.name, row.text);
        ASSERT_TRUE(response->success) << row.name << ": " << response->message.value_or("");
        EXPECT_EQ(response->value, row.answer) << row.name;
        EXPECT_EQ(Evaluate(row.check)->result, row.answer) << row.name;
    }
    const Protocol::Variable point = Local("point");
    // A member is written by its own name within the struct's reference, and an array element by
    // its bracketed index.
    auto member = SetVariable(point.variablesReference, "y", "42");
    ASSERT_TRUE(member->success);
    EXPECT_EQ(member->type, "int");
    EXPECT_EQ(Evaluate("point.y")->result, "42");
    auto element = SetVariable(Local("values").variablesReference, "[3]", "33");
    ASSERT_TRUE(element->success);
    EXPECT_EQ(Evaluate("values[3]")->result, "33");
}

TEST_F(InspectionEvaluateTest, SetVariableConvertsCharLiteralsForSignedAndUnsignedChars)
{
    const int64_t locals = ScopeReference("Locals");
    struct Row {
        const char* name;
        const char* text;
        const char* stored;
    };
    // byte reads '\xff' as 255 and small reads it as -1; '\101' is octal for 65. Reading back
    // through an (int) cast shows the stored number instead of a character.
    const Row rows[] = {
        {"byte", "'A'", "65"},
        {"byte", "'\\n'", "10"},
        {"byte", "'\\xff'", "255"},
        {"byte", "'\\101'", "65"},
        {"small", "'\\xff'", "-1"},
        {"small", "'B'", "66"},
    };
    for (const Row& row : rows) {
        auto response = SetVariable(locals, row.name, row.text);
        ASSERT_TRUE(response->success) << row.name << " " << row.text << ": " << response->message.value_or("");
        EXPECT_EQ(Evaluate(std::string("(int)") + row.name)->result, row.stored) << row.text;
    }
}

TEST(InspectionCharLiteralTest, LiteralsBecomeDecimalCodes)
{
    struct Row {
        const char* text;
        bool isUnsigned;
        const char* converted;
    };
    // Text that is not a single character or a known escape, such as 'ab', '\q', an unquoted A, ''
    // or an unterminated 'A, comes back unchanged.
    const Row rows[] = {
        {"'A'", true, "65"},
        {"'\\n'", true, "10"},
        {"'\\xff'", true, "255"},
        {"'\\xff'", false, "-1"},
        {"'\\377'", true, "255"},
        {"'\\0'", false, "0"},
        {"'ab'", true, "ab"},
        {"'\\q'", true, "\\q"},
        {"A", true, "A"},
        {"''", true, "''"},
        {"'A", true, "'A"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SetVariableApiHandler::ConvertCharLiteral(row.text, row.isUnsigned), row.converted) << row.text;
    }
}

TEST_F(InspectionEvaluateTest, SetVariableFailures)
{
    const int64_t locals = ScopeReference("Locals");
    auto missing = SetVariable(locals, "noSuchName", "1");
    EXPECT_FALSE(missing->success);
    EXPECT_EQ(missing->message, "Could not set variable value, variable name: noSuchName");
    // A struct cannot take a number; the refusal's text is not fixed, so only its presence is
    // checked.
    auto refused = SetVariable(locals, "point", "1");
    EXPECT_FALSE(refused->success);
    EXPECT_FALSE(refused->message.value_or("").empty());
    // After the step, the Locals reference taken before it is stale and is refused with the same
    // text as an unknown name.
    ASSERT_TRUE((Step<Protocol::NextRequest, Protocol::NextResponse>()->success));
    auto stale = SetVariable(locals, "argument", "3");
    EXPECT_EQ(stale->message, "Could not set variable value, variable name: argument");
}

}  // namespace
}  // namespace Dap::Test

// The evaluate names that the built adapter hands out for a debuggee with one value
// of each kind, in every scope, built with libc++ and with libstdc++. A client evaluates these names
// for watches, hovers and "copy as expression": each must evaluate to the value
// shown, and looking at the values must not change the program (a map's operator[]
// inserts the key it is asked for).
#include <string>
#include <vector>

#include "e2e/CallerFrameSession.h"
#include "support/DebuggeeBuild.h"

namespace Dap::Test {
namespace {

// The walk goes this deep at most; the debuggee's deepest values (the characters of
// a string's raw members inside a pair) lie seven levels below a scope, and the walk
// checks that it reached the bottom.
constexpr int MAX_DEPTH = 10;
// The debuggee's values get more evaluate names than this in both builds.
constexpr size_t MIN_NAMED = 90;
// The children of the watch expressions, and theirs, get more evaluate names than this.
constexpr size_t MIN_WATCH_NAMED = 100;

class EvaluateNameTest : public CallerFrameSession, public testing::WithParamInterface<DebuggeeBuild> {
protected:
    // A listed value and the value of what it was listed under.
    struct Seen {
        Json variable;
        std::string parentValue;
    };

    void SetUp() override
    {
        StopAtMarker(GetParam().program, DEBUGGEE_KINDS_SOURCE, "BREAK kinds", {{"showStaticGlobalVars", true}});
    }

    // The variables under reference and, depth levels down, theirs; a value with
    // children below the last level is counted in deeper.
    void Walk(int64_t reference, const std::string& parentValue, int depth, std::vector<Seen>& seen)
    {
        for (const Json& variable : Children(reference)) {
            seen.push_back({variable, parentValue});
            const int64_t inner = variable.value("variablesReference", int64_t{0});
            if (inner != 0 && depth == 0) {
                ++deeper;
            } else if (inner != 0) {
                Walk(inner, variable.value("value", ""), depth - 1, seen);
            }
        }
    }

    // Everything listed in the caller's scopes; the registers only where asked for.
    std::vector<Seen> WalkScopes(bool registers)
    {
        std::vector<Seen> seen;
        const Json scopes = Body("scopes", {{"frameId", callerFrame}})["scopes"];
        for (const Json& scope : scopes) {
            if (registers || scope.value("name", "") != "Registers") {
                Walk(scope.value("variablesReference", int64_t{0}), "", MAX_DEPTH, seen);
            }
        }
        return seen;
    }

    // Every variable below the scopes as name=value, so that every container, however
    // deep, shows its size. Registers are left out: evaluating an expression may use them.
    std::vector<std::string> AllValues()
    {
        std::vector<std::string> values;
        for (const Seen& each : WalkScopes(false)) {
            values.push_back(each.variable.value("name", "") + "=" + each.variable.value("value", ""));
        }
        return values;
    }

    // The children of a null pointer (a raw member of a short string, a member of a
    // struct) are named as those of any pointer: they cannot be read when listed nor
    // when evaluated.
    static bool BehindNull(const std::string& parentValue) { return parentValue == "0x0000000000000000"; }

    // Evaluates the evaluate name of each variable seen: it gives the variable's value,
    // or fails behind a null pointer. The number of names evaluated.
    size_t ExpectNamesEvaluateToValues(const std::vector<Seen>& seen)
    {
        size_t named = 0;
        for (const auto& [variable, parentValue] : seen) {
            if (!variable.contains("evaluateName")) {
                continue;
            }
            ++named;
            const std::string name = variable.value("evaluateName", "");
            SCOPED_TRACE(name);
            const Json evaluated = EvaluateResponse(name);
            if (BehindNull(parentValue)) {
                EXPECT_FALSE(evaluated.value("success", true)) << evaluated.dump();
                continue;
            }
            EXPECT_TRUE(evaluated.value("success", false)) << evaluated.dump();
            EXPECT_EQ(evaluated.value("body", Json::object()).value("result", ""), variable.value("value", ""));
        }
        return named;
    }

    size_t deeper = 0;
};

TEST_P(EvaluateNameTest, EveryEvaluateNameEvaluatesToItsValueAndChangesNothing)
{
    const std::vector<std::string> before = AllValues();
    const std::vector<Seen> seen = WalkScopes(true);
    EXPECT_EQ(deeper, 0U) << "values lie deeper than the walk goes";
    EXPECT_GE(ExpectNamesEvaluateToValues(seen), MIN_NAMED);
    EXPECT_EQ(AllValues(), before);
}

// The elements of associative containers, and all below them, have no evaluate name,
// whatever holds the container; elements of arrays and vectors and members of
// structs have one. (LLDB lists no elements of libstdc++'s unordered containers:
// those rows are checked on the libc++ build.)
TEST_P(EvaluateNameTest, OnlyChildrenThatAnExpressionReadsAreNamed)
{
    struct Row {
        const char* local;
        bool named;
        bool unordered = false;
    };
    const Row rows[] = {
        {"names", false},
        {"counts", false},
        {"pairs", false},
        {"ordered", false},
        {"repeated", false},
        {"words", false},
        {"hashed", false, true},
        {"bag", false, true},
        {"hashedPairs", false, true},
        {"lists", false},
        {"namesRef", false},
        {"linked", false},
        {"single", false},
        {"numbers", true},
        {"points", true},
        {"corner", true},
        {"grid", true},
    };
    const bool libstdcxx = std::string(GetParam().name) == "libstdcxx";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.local);
        const int64_t reference = Child(locals, row.local).value("variablesReference", int64_t{0});
        if (reference == 0) {
            EXPECT_TRUE(row.unordered && libstdcxx);
            continue;
        }
        std::vector<Seen> below;
        Walk(reference, "", row.named ? 0 : MAX_DEPTH, below);
        ASSERT_FALSE(below.empty());
        for (const Seen& each : below) {
            EXPECT_EQ(each.variable.contains("evaluateName"), row.named) << each.variable.dump();
        }
    }
}

// Of two locals of one name, the name reaches the inner one only (x=2): the outer one
// (x=1) and its members have no evaluate name. (LLDB does not list the inner one of
// the libstdc++ build, which GCC compiles: its block ends before the return address.)
TEST_P(EvaluateNameTest, AHiddenLocalIsNotNamedByTheNameOfTheOneThatHidesIt)
{
    size_t outer = 0;
    for (const Json& local : Children(locals)) {
        if (local.value("name", "") != "hidden") {
            continue;
        }
        std::vector<std::string> names = {local.value("evaluateName", "-")};
        std::string x;
        for (const Json& member : Children(local.value("variablesReference", int64_t{0}))) {
            names.push_back(member.value("evaluateName", "-"));
            x = member.value("name", "") == "x" ? member.value("value", "") : x;
        }
        const bool inner = x == "2";
        outer += inner ? 0 : 1;
        SCOPED_TRACE("x=" + x);
        const std::vector<std::string> named = {"hidden", "hidden.x", "hidden.y"};
        const std::vector<std::string> unnamed = {"-", "-", "-"};
        EXPECT_EQ(names, inner ? named : unnamed);
    }
    EXPECT_EQ(outer, 1U);
}

// The children of a watch expression are named from the expression, bracketed
// where an operator put after it would bind to a part of it (&rows->row reads
// &(rows->row)), and the elements of a pointer to an array are its pointee's
// ((*cellRow)[0]; cellRow->[0] does not parse). Every name evaluates to the value
// listed; an expression that changes the program when evaluated again names none.
TEST_P(EvaluateNameTest, ChildrenOfWatchExpressionsAreNamedByExpressionsThatReadThem)
{
    struct Row {
        const char* expression;
        std::vector<std::string> names;
    };
    const Row rows[] = {
        {"cellRow", {"(*cellRow)[0]", "(*cellRow)[1]"}},
        {"cellTable", {"(*cellTable)[0]", "(*cellTable)[1]", "(*cellTable)[2]"}},
        {"lastRow", {"lastRow[0]", "lastRow[1]"}},
        {"blockArray", {"(*blockArray)[0]", "(*blockArray)[1]"}},
        {"rows", {"rows.items", "rows.row"}},
        {"rowsPointer", {"rowsPointer->items", "rowsPointer->row"}},
        {"rowsPointer->items", {"(*rowsPointer->items)[0]", "(*rowsPointer->items)[1]"}},
        {"cells + 1", {"(*(cells + 1))[0]", "(*(cells + 1))[1]"}},
        {"&rows", {"(&rows)->items", "(&rows)->row"}},
        {"*rowsPointer", {"(*rowsPointer).items", "(*rowsPointer).row"}},
        {"*blockArray", {"(*blockArray)[0]", "(*blockArray)[1]"}},
        {"&blocks[1]", {"(&blocks[1])->a", "(&blocks[1])->b"}},
        {"blocks + 1", {"(blocks + 1)->a", "(blocks + 1)->b"}},
        {"&lastRow", {"(*(&lastRow))[0]", "(*(&lastRow))[1]"}},
        {"*(rowsPointer += 0)", {"-", "-"}},
    };
    size_t named = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expression);
        const Json watch = EvaluateResponse(row.expression);
        const Json body = watch.value("body", Json::object());
        const int64_t reference = body.value("variablesReference", int64_t{0});
        ASSERT_NE(reference, 0) << watch.dump();
        std::vector<std::string> names;
        for (const Json& child : Children(reference)) {
            names.push_back(child.value("evaluateName", "-"));
        }
        EXPECT_EQ(names, row.names);
        std::vector<Seen> below;
        Walk(reference, body.value("result", ""), MAX_DEPTH, below);
        named += ExpectNamesEvaluateToValues(below);
    }
    EXPECT_EQ(deeper, 0U) << "values lie deeper than the walk goes";
    EXPECT_GE(named, MIN_WATCH_NAMED);
}

INSTANTIATE_TEST_SUITE_P(Builds, EvaluateNameTest,
    testing::ValuesIn(BothLibraries(DEBUGGEE_KINDS_LIBCXX, DEBUGGEE_KINDS_LIBSTDCXX)), BuildName);

}  // namespace
}  // namespace Dap::Test

// The evaluate names that the built adapter hands out for a debuggee with one value
// of each kind, built with libc++ and with libstdc++. A client evaluates these names
// for watches, hovers and "copy as expression": each must evaluate to the value
// shown, and looking at the values must not change the program (a map's operator[]
// inserts the key it is asked for).
#include <string>
#include <vector>

#include "e2e/CallerFrameSession.h"
#include "support/DebuggeeBuild.h"

namespace Dap::Test {
namespace {

// Locals, their children and so on down to this depth: the deepest values of the
// debuggee (a member of what a member pointer points to) lie three levels down.
constexpr int MAX_DEPTH = 3;
// The debuggee's values get more evaluate names than this in both builds.
constexpr size_t MIN_NAMED = 60;

class EvaluateNameTest : public CallerFrameSession, public testing::WithParamInterface<DebuggeeBuild> {
protected:
    void SetUp() override { StopAtMarker(GetParam().program, DEBUGGEE_KINDS_SOURCE, "BREAK kinds"); }

    // The variables under reference and, depth levels down, theirs.
    void Walk(int64_t reference, int depth, std::vector<Json>& seen)
    {
        for (const Json& variable : Children(reference)) {
            seen.push_back(variable);
            const int64_t inner = variable.value("variablesReference", int64_t{0});
            if (inner != 0 && depth > 0) {
                Walk(inner, depth - 1, seen);
            }
        }
    }

    // Every local as name=value, so a container shows its size.
    std::vector<std::string> LocalValues()
    {
        std::vector<std::string> values;
        for (const Json& local : Children(locals)) {
            values.push_back(local.value("name", "") + "=" + local.value("value", ""));
        }
        return values;
    }
};

TEST_P(EvaluateNameTest, EveryEvaluateNameEvaluatesToItsValueAndChangesNothing)
{
    const std::vector<std::string> before = LocalValues();
    std::vector<Json> seen;
    Walk(locals, MAX_DEPTH, seen);
    size_t named = 0;
    for (const Json& variable : seen) {
        if (!variable.contains("evaluateName")) {
            continue;
        }
        ++named;
        const std::string name = variable.value("evaluateName", "");
        SCOPED_TRACE(name);
        const Json evaluated = EvaluateResponse(name);
        EXPECT_TRUE(evaluated.value("success", false)) << evaluated.dump();
        EXPECT_EQ(evaluated.value("body", Json::object()).value("result", ""), variable.value("value", ""));
    }
    EXPECT_GE(named, MIN_NAMED);
    EXPECT_EQ(LocalValues(), before);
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
        std::vector<Json> below;
        Walk(reference, row.named ? 0 : MAX_DEPTH, below);
        ASSERT_FALSE(below.empty());
        for (const Json& variable : below) {
            EXPECT_EQ(variable.contains("evaluateName"), row.named) << variable.dump();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, EvaluateNameTest,
    testing::ValuesIn(BothLibraries(DEBUGGEE_KINDS_LIBCXX, DEBUGGEE_KINDS_LIBSTDCXX)), BuildName);

}  // namespace
}  // namespace Dap::Test

// How the built adapter announces the children of the kinds debuggee's values, built
// with libc++ and with libstdc++: the elements of arrays and of whatever shows
// "size=N" (vectors, deques, lists, maps, sets and their kin, tuples) as indexed,
// so that clients page them; members and the children of any other value as named.
// "variables" lists a value's children of the kind its filter asks for.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/CallerFrameSession.h"
#include "support/DebuggeeBuild.h"

namespace Dap::Test {
namespace {

// A local of Inspect and how many children it announces, of which kind.
struct Announced {
    const char* local;
    bool indexed;
    int64_t children;
};

struct KindsCase {
    DebuggeeBuild build;
    std::vector<Announced> rows;
};

void PrintTo(const KindsCase& param, std::ostream* out)
{
    *out << param.build.name;
}

class IndexedChildrenTest : public CallerFrameSession, public testing::WithParamInterface<KindsCase> {
protected:
    void SetUp() override { StopAtMarker(GetParam().build.program, DEBUGGEE_KINDS_SOURCE, "BREAK kinds"); }

    // The names of the children that a request with the filter lists.
    std::vector<std::string> Names(int64_t reference, const std::string& filter)
    {
        Json arguments = Json::object();
        arguments["variablesReference"] = reference;
        if (!filter.empty()) {
            arguments["filter"] = filter;
        }
        const Json variables = Body("variables", arguments)["variables"];
        std::vector<std::string> names;
        for (const Json& variable : variables) {
            names.push_back(variable.value("name", ""));
        }
        return names;
    }

    // The announcement of a variable or an evaluate answer: the count it gives of the
    // row's kind, and none of the other kind.
    static void ExpectAnnounced(const Json& shown, const Announced& row)
    {
        const char* kind = row.indexed ? "indexedVariables" : "namedVariables";
        const char* other = row.indexed ? "namedVariables" : "indexedVariables";
        EXPECT_EQ(shown.value(kind, int64_t{0}), row.children) << shown.dump();
        EXPECT_FALSE(shown.contains(other)) << shown.dump();
    }
};

// Each local announces its children as the table says, in the Locals and in its
// evaluate answer; the filter of its kind lists them all, the other filter none.
TEST_P(IndexedChildrenTest, ElementsAreAnnouncedAndListedAsIndexed)
{
    for (const Announced& row : GetParam().rows) {
        SCOPED_TRACE(row.local);
        const Json variable = Child(locals, row.local);
        ExpectAnnounced(variable, row);
        ExpectAnnounced(Body("evaluate", {{"expression", row.local}, {"frameId", callerFrame}}), row);
        const int64_t reference = variable.value("variablesReference", int64_t{0});
        const std::vector<std::string> all = Names(reference, "");
        EXPECT_EQ(all.size(), static_cast<size_t>(row.children));
        EXPECT_EQ(Names(reference, row.indexed ? "indexed" : "named"), all);
        EXPECT_TRUE(Names(reference, row.indexed ? "named" : "indexed").empty());
    }
}

// The variables of a scope are named: the filter "named" lists them, "indexed" none.
TEST_P(IndexedChildrenTest, ScopesHoldNamedVariables)
{
    const std::vector<std::string> all = Names(locals, "");
    EXPECT_FALSE(all.empty());
    EXPECT_EQ(Names(locals, "named"), all);
    EXPECT_TRUE(Names(locals, "indexed").empty());
}

// Shared by both libraries: the ordered and unordered containers, vectors, lists
// and arrays, and values whose children are their members.
std::vector<Announced> Rows(std::vector<Announced> own)
{
    std::vector<Announced> rows = {
        {"names", true, 3},
        {"counts", true, 2},
        {"pairs", true, 3},
        {"ordered", true, 3},
        {"repeated", true, 3},
        {"words", true, 2},
        {"hashed", true, 2},
        {"bag", true, 2},
        {"hashedPairs", true, 2},
        {"lists", true, 1},
        {"maps", true, 1},
        {"numbers", true, 3},
        {"points", true, 2},
        {"queueLike", true, 2},
        {"linked", true, 2},
        {"single", true, 2},
        {"namesRef", true, 3},
        {"grid", true, 2},
        {"blocks", true, 2},
        {"fixed", false, 1},
        {"couple", false, 2},
        {"maybe", false, 1},
        {"owned", false, 1},
        {"corner", false, 2},
        {"shape", false, 5},
        {"shapePointer", false, 5},
        {"rows", false, 2},
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

// LLDB shows libstdc++'s queues, stacks and tuples by their members.
INSTANTIATE_TEST_SUITE_P(Builds, IndexedChildrenTest,
    testing::Values(KindsCase{{"libcxx", DEBUGGEE_KINDS_LIBCXX},
                        Rows({{"waiting", true, 1}, {"pile", true, 1}, {"triple", true, 2}, {"text", false, 1}})},
        KindsCase{{"libstdcxx", DEBUGGEE_KINDS_LIBSTDCXX},
            Rows({{"waiting", false, 1}, {"pile", false, 1}, {"triple", false, 1}, {"text", false, 3}})}),
    [](const testing::TestParamInfo<KindsCase>& info) { return std::string(info.param.build.name); });

}  // namespace
}  // namespace Dap::Test

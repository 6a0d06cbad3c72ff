// Watch, hover and repl texts that walk a variable (members, elements, pointees) on a
// debuggee built with libc++ and with libstdc++. As written, the debuggee has none of
// its containers' operator[] nor its smart pointers' operator->, so the evaluator
// cannot answer such a text; the adapter reads it through the variable's children.
// Built so that it calls them all, evaluator and adapter must give the same answer.
// The debuggee's recursion has a struct local in every level: each frame's answer
// keeps its own reference.
#include <map>
#include <string>
#include <vector>

#include "e2e/CallerFrameSession.h"
#include "support/DebuggeeBuild.h"

namespace Dap::Test {
namespace {

class VariablePathTest : public CallerFrameSession, public testing::WithParamInterface<DebuggeeBuild> {
protected:
    // The children of an evaluate answer as name=value, empty when it has none.
    std::map<std::string, std::string> ChildValues(const Json& answer)
    {
        std::map<std::string, std::string> values;
        const int64_t reference = answer.value("body", Json::object()).value("variablesReference", int64_t{0});
        for (const Json& child : reference != 0 ? Children(reference) : Json::array()) {
            values[child.value("name", "")] = child.value("value", "");
        }
        return values;
    }

    static std::string Result(const Json& answer)
    {
        return answer.value("body", Json::object()).value("result", "");
    }
};

class PathsSession : public VariablePathTest {
protected:
    void SetUp() override { StopAtMarker(GetParam().program, DEBUGGEE_PATHS_SOURCE, "BREAK paths"); }
};

class UncalledOperatorsTest : public PathsSession {};

// Each text answers with the value of the part it names; a text whose answer has
// children is checked by one of them.
TEST_P(UncalledOperatorsTest, PathsAreReadThroughTheVariablesChildren)
{
    struct Row {
        const char* path;
        const char* result;
        const char* member = nullptr;
    };
    const Row rows[] = {
        {"items[2].price", "30"},
        {"items[3].name", "\"item3\""},
        {"items[3]", "40", "price"},
        {"best->price", "99"},
        {"best->name", "\"best\""},
        {"*best", "\"best\"", "name"},
        {"vp[1].first", "2"},
        {"vp[1].second", "\"two\""},
        {"pointers[1]->name", "\"item3\""},
        {"vs[2]", "\"two\""},
        {"vb[2]", "true"},
        {"vb[1]", "false"},
        {"dq[1]", "6"},
        {"numbers[1]", "12"},
        {"sp->label", "\"tag\""},
        {"sp->weight", "3"},
        {"up->label", "\"box\""},
        {"*up", "4", "weight"},
        {"shelf.front.price", "1"},
        {"shelf.stock[1].name", "\"right\""},
        {"array[1].name", "\"eight\""},
        {"last.name", "\"item3\""},
        {"cheapest->price", "10"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const Json answer = EvaluateResponse(row.path);
        ASSERT_TRUE(answer.value("success", false)) << answer.dump();
        if (row.member == nullptr) {
            EXPECT_EQ(Result(answer), row.result);
        } else {
            EXPECT_EQ(ChildValues(answer)[row.member], row.result);
        }
    }
}

// Where no step can be taken through the children, the text is evaluated as before:
// the program's own operator is missing, an element or member does not exist, the
// container files its elements by key (a map's [1] is the element of key 1, not the
// second one), or the text is no path.
TEST_P(UncalledOperatorsTest, OtherTextsAreLeftToTheEvaluator)
{
    const char* const failing[] = {"items[4]", "items[1].weight", "best->weight", "nothing[1]", "items.price",
        "counts[1]", "keys[0]", "(items[1])"};
    for (const char* text : failing) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(EvaluateResponse(text).value("success", true));
    }
    EXPECT_EQ(Result(EvaluateResponse("array[1].price + shelf.front.price")), "9");
}

INSTANTIATE_TEST_SUITE_P(Libraries, UncalledOperatorsTest,
    testing::ValuesIn(BothLibraries(DEBUGGEE_PATHS_LIBCXX, DEBUGGEE_PATHS_LIBSTDCXX)), BuildName);

class CalledOperatorsTest : public PathsSession {};

// A text in parentheses is no path: the evaluator answers it through the program's
// operators, and the path must give the same value and children.
TEST_P(CalledOperatorsTest, PathsAgreeWithTheEvaluator)
{
    const char* const paths[] = {"items[2].price", "items[3]", "items[3].name", "best->price", "best->name",
        "*best", "vp[1]", "vp[1].second", "pointers[1]->name", "pointers[1]", "vs[2]", "dq[1]", "sp->label",
        "*sp", "up->weight", "*up", "shelf.stock[1]", "shelf.stock[1].name", "array[1]", "last.name",
        "cheapest->name", "counts[1]"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const Json walked = EvaluateResponse(path);
        const Json evaluated = EvaluateResponse("(" + std::string(path) + ")");
        ASSERT_TRUE(walked.value("success", false)) << walked.dump();
        ASSERT_TRUE(evaluated.value("success", false)) << evaluated.dump();
        EXPECT_EQ(Result(walked), Result(evaluated));
        EXPECT_EQ(ChildValues(walked), ChildValues(evaluated));
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, CalledOperatorsTest,
    testing::ValuesIn(BothLibraries(DEBUGGEE_PATHS_CALLED_LIBCXX, DEBUGGEE_PATHS_CALLED_LIBSTDCXX)), BuildName);

class FrameAnswersTest : public VariablePathTest {
protected:
    void SetUp() override { StopAtMarker(GetParam().program, DEBUGGEE_PATHS_SOURCE, "BREAK deepest"); }
};

// The struct local of each level of the recursion, evaluated in its frame, is
// expanded to that level's values; the same text in the same frame keeps its reference.
TEST_P(FrameAnswersTest, EachFrameKeepsItsOwnAnswer)
{
    const int64_t thread = Body("threads", nullptr)["threads"][0].value("id", int64_t{0});
    const Json frames = Body("stackTrace", {{"threadId", thread}, {"startFrame", 0}, {"levels", 3}})["stackFrames"];
    ASSERT_EQ(frames.size(), 3U);
    std::vector<int64_t> references;
    for (const Json& frame : frames) {
        auto answer = client.Call("evaluate", {{"expression", "here"}, {"frameId", frame.value("id", int64_t{0})}});
        ASSERT_TRUE(answer && answer->value("success", false));
        references.push_back((*answer)["body"].value("variablesReference", int64_t{0}));
    }
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        const std::map<std::string, std::string> expected = {
            {"level", std::to_string(level)}, {"twice", std::to_string(2 * level)}};
        std::map<std::string, std::string> shown;
        for (const Json& child : Children(references[level])) {
            shown[child.value("name", "")] = child.value("value", "");
        }
        EXPECT_EQ(shown, expected);
    }
    auto again = client.Call("evaluate", {{"expression", "here"}, {"frameId", frames[0].value("id", int64_t{0})}});
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)["body"].value("variablesReference", int64_t{0}), references[0]);
}

INSTANTIATE_TEST_SUITE_P(Libraries, FrameAnswersTest,
    testing::ValuesIn(BothLibraries(DEBUGGEE_PATHS_LIBCXX, DEBUGGEE_PATHS_LIBSTDCXX)), BuildName);

}  // namespace
}  // namespace Dap::Test

// A DAP client lists the listing debuggee through the built adapter, once built
// with libc++ and once with libstdc++: values whose names repeat under one parent,
// arguments of one-line functions, children that no answer can hold, and long
// containers that a client pages through.
#include <chrono>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "e2e/StoppedSession.h"

namespace Dap::Test {
namespace {

// A bound that shows a hang (LLDB's formatters walking a long way to each child): the
// answers take milliseconds, and tens of seconds in the sanitizer build on a busy machine.
constexpr std::chrono::seconds LISTING_ANSWER_WAIT{60};

struct ListingBuild {
    const char* name;
    const char* program;
};

void PrintTo(const ListingBuild& build, std::ostream* out)
{
    *out << build.name;
}

class ListingTest : public StoppedSession, public testing::WithParamInterface<ListingBuild> {
protected:
    void StopAt(const std::vector<std::string>& markers)
    {
        StoppedSession::StopAt(GetParam().program, DEBUGGEE_LISTINGS_SOURCE, markers);
    }

    std::vector<Json> Named(int64_t reference, const std::string& name)
    {
        std::vector<Json> named;
        for (const Json& variable : Children(reference)) {
            if (variable.value("name", "") == name) {
                named.push_back(variable);
            }
        }
        return named;
    }

    std::set<std::string> LocalNames()
    {
        std::set<std::string> names;
        for (const Json& variable : Children(locals)) {
            names.insert(variable.value("name", ""));
        }
        return names;
    }

    // The children of each variable, as name=value, in the order given.
    std::vector<std::vector<std::string>> Expanded(const std::vector<Json>& variables)
    {
        std::vector<std::vector<std::string>> expanded;
        std::set<int64_t> references;
        for (const Json& variable : variables) {
            const int64_t reference = variable.value("variablesReference", int64_t{0});
            references.insert(reference);
            expanded.push_back(Values(Children(reference)));
        }
        EXPECT_EQ(references.size(), variables.size()) << "references are shared";
        return expanded;
    }

    // The children that a client asks for with a filter, as a client that pages
    // asks: answered without a hang.
    Json Filtered(int64_t reference, const std::string& filter, int64_t start, int64_t count)
    {
        const int seq = client.Request("variables",
            {{"variablesReference", reference}, {"filter", filter}, {"start", start}, {"count", count}});
        auto answer = client.WaitResponse(seq, LISTING_ANSWER_WAIT);
        EXPECT_TRUE(answer && answer->value("success", false)) << filter << " " << start << ": "
            << (answer ? answer->dump() : "no answer within " + std::to_string(LISTING_ANSWER_WAIT.count()) + " s");
        return answer ? (*answer)["body"].value("variables", Json::array()) : Json::array();
    }

    // The indexed children from start on, asked for again from where an answer ended until
    // count have come: an answer ends early, with the children made by then, when LLDB takes
    // its time (a busy machine), and a client that pages asks for the rest.
    std::vector<std::string> IndexedPage(int64_t reference, int64_t start, int64_t count)
    {
        std::vector<std::string> values;
        while (static_cast<int64_t>(values.size()) < count) {
            const int64_t done = static_cast<int64_t>(values.size());
            const std::vector<std::string> part = Values(Filtered(reference, "indexed", start + done, count - done));
            if (part.empty()) {
                break;
            }
            values.insert(values.end(), part.begin(), part.end());
        }
        return values;
    }
};

// A shadowed local and the one that shadows it, and two anonymous unions of one
// struct, each expand to their own children, also when they are asked for again.
TEST_P(ListingTest, ValuesWhoseNamesRepeatExpandToTheirOwnChildren)
{
    StopAt({"BREAK listings"});
    const std::vector<Json> spots = Named(locals, "spot");
    ASSERT_EQ(spots.size(), 2U);
    const std::vector<std::vector<std::string>> points = {{"x=1", "y=2"}, {"x=10", "y=11"}};
    EXPECT_EQ(Expanded(spots), points);
    EXPECT_EQ(Expanded(Named(locals, "spot")), points);

    const std::vector<Json> unions = Named(Child(locals, "unions").value("variablesReference", int64_t{0}), "");
    ASSERT_EQ(unions.size(), 2U);
    EXPECT_EQ(Expanded(unions),
        (std::vector<std::vector<std::string>>{{"first=1", "firstBits=1"}, {"second=2", "secondBits=2"}}));
}

// The arguments of a one-line function and of a one-line lambda are declared on the
// line the debuggee stops at, and are listed all the same.
TEST_P(ListingTest, ArgumentsOfOneLineFunctionsAreListed)
{
    StopAt({"ONE line", "LAMBDA line"});
    EXPECT_EQ(top.value("line", 0), LineOfMarker(DEBUGGEE_LISTINGS_SOURCE, "ONE line"));
    const std::set<std::string> sum = LocalNames();
    EXPECT_TRUE(sum.count("left") == 1 && sum.count("right") == 1) << testing::PrintToString(sum);
    ASSERT_NO_FATAL_FAILURE(Resume("continue"));
    EXPECT_EQ(top.value("line", 0), LineOfMarker(DEBUGGEE_LISTINGS_SOURCE, "LAMBDA line"));
    const std::set<std::string> twice = LocalNames();
    EXPECT_EQ(twice.count("value"), 1U) << testing::PrintToString(twice);
}

// A pointer to an array of 400,000,000 ints announces that many children: all of
// them at once are refused with a message, pages of them are answered.
TEST_P(ListingTest, ChildrenBeyondWhatAnAnswerMayHoldAreRefused)
{
    StopAt({"BREAK listings"});
    const Json huge = Child(locals, "huge");
    EXPECT_EQ(huge.value("namedVariables", 0) + huge.value("indexedVariables", 0), 400000000);
    const int64_t reference = huge.value("variablesReference", int64_t{0});
    for (const int64_t count : {int64_t{0}, int64_t{400000000}}) {
        auto all = client.Call("variables", {{"variablesReference", reference}, {"count", count}});
        ASSERT_TRUE(all);
        EXPECT_FALSE(all->value("success", true));
        EXPECT_EQ(all->value("message", ""),
            "ERROR: 400000000 children are more than one answer may hold (1000000); ask for them in pages.");
    }
    EXPECT_EQ(Values(Children(reference, 0, 4)), (std::vector<std::string>{"[0]=1", "[1]=2", "[2]=3", "[3]=4"}));
    EXPECT_EQ(Children(reference, 399999998, 5).size(), 2U);
}

// Vectors of 300,000 texts and 1,500,000 ints announce their elements as indexed, so
// that a client pages them: a page anywhere is answered with its elements, and there
// are no named children. Their evaluate answer announces them alike, and so does the
// answer of a pointer to a vector assigned the address of another.
TEST_P(ListingTest, LongContainersArePagedByIndex)
{
    constexpr int64_t PAGE = 100;
    struct Paged {
        const char* local;
        int64_t size;
        std::function<std::string(int64_t)> element;
    };
    const Paged rows[] = {
        {"labels", 300000, [](int64_t) { return std::string("\"abc\""); }},
        {"counts", 1500000, [](int64_t index) { return std::to_string(index); }},
    };
    StopAt({"BREAK listings"});
    for (const Paged& row : rows) {
        SCOPED_TRACE(row.local);
        const Json variable = Child(locals, row.local);
        EXPECT_EQ(variable.value("indexedVariables", int64_t{0}), row.size);
        EXPECT_FALSE(variable.contains("namedVariables"));
        const Json evaluated = Body("evaluate", {{"expression", row.local}, {"frameId", frame}});
        EXPECT_EQ(evaluated.value("indexedVariables", int64_t{0}), row.size);
        EXPECT_FALSE(evaluated.contains("namedVariables"));
        const int64_t reference = variable.value("variablesReference", int64_t{0});
        EXPECT_EQ(Filtered(reference, "named", 0, 0).size(), 0U);
        for (const int64_t start : {int64_t{0}, row.size / 2 + 7, row.size - PAGE}) {
            std::vector<std::string> expected;
            for (int64_t index = start; index < start + PAGE; ++index) {
                expected.push_back("[" + std::to_string(index) + "]=" + row.element(index));
            }
            EXPECT_EQ(IndexedPage(reference, start, PAGE), expected) << "from " << start;
        }
    }
    EXPECT_EQ(Child(locals, "chosen").value("indexedVariables", int64_t{0}), 3);
    const std::string address = Body("evaluate", {{"expression", "&counts"}, {"frameId", frame}}).value("memoryReference", "");
    const Json assigned = Body("setVariable", {{"variablesReference", locals}, {"name", "chosen"}, {"value", address}});
    EXPECT_EQ(assigned.value("indexedVariables", int64_t{0}), 1500000);
    EXPECT_FALSE(assigned.contains("namedVariables"));
}

// The deque's members claim 2,000,000,000 elements whose blocks the map cannot
// name: the adapter does not read it but shows it as LLDB presents it, and every
// request about it is answered, whatever LLDB makes of it.
TEST_P(ListingTest, ADequeWhoseMapCannotHoldItsSizeIsLeftToLLDB)
{
    StopAt({"BREAK listings"});
    const Json forged = Body("evaluate", {{"expression", "*forged"}, {"frameId", frame}});
    EXPECT_NE(LogText().find("is not readable; it is shown as LLDB presents it"), std::string::npos);
    const int64_t reference = forged.value("variablesReference", int64_t{0});
    for (const int64_t count : {int64_t{0}, int64_t{10}}) {
        if (reference != 0) {
            EXPECT_TRUE(client.Call("variables", {{"variablesReference", reference}, {"count", count}}))
                << "no answer for " << count << " children";
        }
    }
}

// A formatter that takes 1 s for each of its 100 children (a script of the user's, or
// one of LLDB's walking a long way to each child): the answer ends in seconds with the
// children made by then, and the next request is answered right after it, both well
// before the 100 s that all children take.
TEST_P(ListingTest, ChildrenThatLLDBMakesSlowlyEndTheAnswerInTime)
{
    constexpr size_t SLOW_CHILDREN = 100;
    StopAt({"BREAK listings"});
    for (const char* command : {"script import time",
             R"(script exec("class Slow:\n def __init__(self, value, internal): self.value = value\n)"
             R"( def num_children(self): return 100\n def get_child_at_index(self, index):\n  time.sleep(1)\n)"
             R"(  return self.value.CreateValueFromExpression('[%d]' % index, str(index))\n"))",
             "type synthetic add -l Slow Point"}) {
        Body("debugInConsole", {{"debugCommand", command}});
    }
    const Json spot = Child(locals, "spot");
    ASSERT_EQ(spot.value("namedVariables", 0), SLOW_CHILDREN);
    const int seq = client.Request("variables", {{"variablesReference", spot.value("variablesReference", 0)}});
    auto answer = client.WaitResponse(seq, LISTING_ANSWER_WAIT);
    ASSERT_TRUE(answer && answer->value("success", false)) << "no answer within " << LISTING_ANSWER_WAIT.count() << " s";
    const Json& children = (*answer)["body"]["variables"];
    EXPECT_GT(children.size(), 0U);
    EXPECT_LT(children.size(), SLOW_CHILDREN);
    EXPECT_EQ(children[0].value("value", ""), "0");
    const int threads = client.Request("threads");
    EXPECT_TRUE(client.WaitResponse(threads, LISTING_ANSWER_WAIT));
}

INSTANTIATE_TEST_SUITE_P(Builds, ListingTest,
    testing::Values(
        ListingBuild{"libcxx", DEBUGGEE_LISTINGS_LIBCXX}, ListingBuild{"libstdcxx", DEBUGGEE_LISTINGS_LIBSTDCXX}),
    [](const testing::TestParamInfo<ListingBuild>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dap::Test

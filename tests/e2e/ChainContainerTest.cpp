// A DAP client looks through the built adapter at the lists, forward lists and hash
// tables of the chain debuggee, built with libc++ and with libstdc++: long ones of
// 100,000 ints or pointers, whose pages anywhere (LLDB's formatters took minutes for
// a page far in) and the next request are answered within seconds with the elements
// the program put there, and short ones of strings, structs and vectors, held by
// reference, by pointer, as a member and as elements, shown as LLDB shows them.
// Elements are the debuggee's memory: an element assigned far in is what the program
// then prints, while keys stay as they are. The debuggee stops in Show; the
// containers live in the frame of its caller.
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/CallerFrameSession.h"
#include "support/DebuggeeBuild.h"

namespace Dap::Test {
namespace {

constexpr int64_t LONG_SIZE = 100000;
constexpr int64_t PAGE = 100;
// The members of every tenth element of a map's page are read.
constexpr int64_t MEMBERS_READ_EVERY = 10;
// LLDB lists at most this many children of a forward list, which keeps no count.
constexpr int64_t FORWARD_LIST_SHOWN = 256;
// A bound that shows a hang: LLDB's formatters took minutes for a page far in, and its
// count of a libstdc++ list of as many elements took hours. The answers take
// milliseconds, the first after the stop (LLDB reads the types of the frame) seconds,
// and each tens of seconds in the sanitizer build on a busy machine.
constexpr std::chrono::seconds ANSWER_WAIT{60};
const char* const KEY_REFUSAL =
    "Failed to set variable: a key keeps its element's place in its container; changing it would break the container.";

class ChainContainerTest : public CallerFrameSession, public testing::WithParamInterface<DebuggeeBuild> {
protected:
    void SetUp() override
    {
        StopAtMarker(GetParam().program, DEBUGGEE_CHAINS_SOURCE, "BREAK chains",
            {{"args", Json::array({std::to_string(LONG_SIZE)})}});
    }

    bool Libstdcxx() const { return std::string(GetParam().name) == "libstdcxx"; }

    // The response to a request, when it comes within the bound.
    std::optional<Json> Answer(const std::string& command, const Json& arguments,
        std::chrono::seconds wait = ANSWER_WAIT)
    {
        const int seq = client.Request(command, arguments);
        return client.WaitResponse(seq, wait);
    }

    // A page of children, answered within the bound, and a threads request answered
    // within the bound right after it.
    Json Page(int64_t reference, int64_t start, int64_t count = PAGE)
    {
        auto page = Answer("variables", {{"variablesReference", reference}, {"start", start}, {"count", count}});
        EXPECT_TRUE(page && page->value("success", false))
            << (page ? page->dump() : "no answer within " + std::to_string(ANSWER_WAIT.count()) + " s");
        auto threads = Answer("threads", nullptr);
        EXPECT_TRUE(threads && threads->value("success", false)) << "threads after the page";
        return page ? (*page)["body"]["variables"] : Json::array();
    }

    // The Locals of the caller by name, the first answer after the stop.
    std::map<std::string, Json> Locals()
    {
        auto listed = Answer("variables", {{"variablesReference", locals}});
        EXPECT_TRUE(listed && listed->value("success", false)) << "no Locals within " << ANSWER_WAIT.count() << " s";
        std::map<std::string, Json> byName;
        for (const Json& variable : listed ? (*listed)["body"]["variables"] : Json::array()) {
            byName[variable.value("name", "")] = variable;
        }
        return byName;
    }

    // name=value:type, then, depth levels down, the children in braces; a name given
    // to evaluate is marked.
    std::string Render(const Json& variable, int depth)
    {
        std::string text = variable.value("name", "") + "=" + variable.value("value", "") + ":" +
            variable.value("type", "") + (variable.contains("evaluateName") ? "(named)" : "");
        const int64_t reference = variable.value("variablesReference", int64_t{0});
        if (reference == 0 || depth == 0) {
            return text;
        }
        std::string children;
        for (const Json& child : Children(reference)) {
            children += (children.empty() ? "" : ",") + Render(child, depth - 1);
        }
        return text + "{" + children + "}";
    }

    // The element at of a page points at long at from the first one's, and every
    // tenth one's pointee holds wanted.
    void ExpectPointsTo(const Json& element, const Json& first, int64_t at, int64_t wanted)
    {
        const std::string value = element.value("value", "");
        EXPECT_EQ(std::stoull(value, nullptr, 16) - std::stoull(first.value("value", "0"), nullptr, 16),
            static_cast<uint64_t>(at) * sizeof(long));
        if (at % MEMBERS_READ_EVERY == 0) {
            const Json pointee = Children(element.value("variablesReference", int64_t{0}));
            ASSERT_EQ(pointee.size(), 1U) << value;
            EXPECT_EQ(pointee[0].value("value", ""), std::to_string(wanted));
        }
    }

    // The evaluate answer for a watch of the expression in the caller's frame.
    Json Evaluated(const std::string& expression)
    {
        auto evaluated = Answer("evaluate", {{"expression", expression}, {"frameId", callerFrame}, {"context", "watch"}});
        EXPECT_TRUE(evaluated && evaluated->value("success", false)) << expression;
        return evaluated ? (*evaluated)["body"] : Json::object();
    }

    std::vector<std::string> Rendered(const std::vector<std::string>& path, int depth)
    {
        int64_t reference = locals;
        for (const std::string& name : path) {
            reference = Child(reference, name).value("variablesReference", int64_t{0});
        }
        std::vector<std::string> texts;
        for (const Json& element : Children(reference)) {
            texts.push_back(Render(element, depth));
        }
        return texts;
    }
};

// What the program put into each long container, checked page by page: the lists
// hold their index (or point to it, one long after the other), the maps map a key to
// twice its value (read for every tenth element), and the keys of the pages are
// distinct keys the program inserted.
struct LongContainer {
    const char* local;
    bool counting;
    bool pairs;
    bool hashTable;
    bool pointing = false;
};

const LongContainer LONG_CONTAINERS[] = {
    {"linked", true, false, false},
    {"linkedRef", true, false, false},
    {"linkedPointer", true, false, false},
    {"single", true, false, false},
    {"hashed", false, true, true},
    {"bag", false, false, true},
    {"hashedPairs", false, true, true},
    {"hashedBag", false, false, true},
    {"pointers", false, false, false, true},
};

TEST_P(ChainContainerTest, PagesAnywhereAreAnsweredWithinSecondsWithTheProgramsElements)
{
    std::map<std::string, Json> shown = Locals();
    for (const LongContainer& container : LONG_CONTAINERS) {
        SCOPED_TRACE(container.local);
        const Json& variable = shown[container.local];
        const bool forward = std::string(container.local) == "single";
        const int64_t size = forward ? FORWARD_LIST_SHOWN : LONG_SIZE;
        EXPECT_NE(variable.value("value", "").find("size=" + std::to_string(size)), std::string::npos);
        EXPECT_EQ(variable.value("indexedVariables", int64_t{0}), size);
        EXPECT_NE(Evaluated(container.local).value("result", "").find("size=" + std::to_string(size)),
            std::string::npos);
        const int64_t reference = variable.value("variablesReference", int64_t{0});
        ASSERT_NE(reference, 0);
        std::set<long long> keys;
        for (const int64_t start : {size - PAGE, size / 2, int64_t{0}, size / 10}) {
            SCOPED_TRACE(start);
            const Json page = Page(reference, start);
            ASSERT_EQ(page.size(), static_cast<size_t>(PAGE));
            for (int64_t at = 0; at < PAGE; ++at) {
                const Json& element = page[at];
                ASSERT_EQ(element.value("name", ""), "[" + std::to_string(start + at) + "]");
                EXPECT_FALSE(element.contains("evaluateName")) << element.dump();
                const std::string value = element.value("value", "");
                if (container.counting) {
                    EXPECT_EQ(value, std::to_string(start + at));
                    continue;
                }
                if (container.pointing) {
                    ExpectPointsTo(element, page[0], at, start + at);
                    continue;
                }
                if (container.pairs && at % MEMBERS_READ_EVERY != 0) {
                    continue;
                }
                std::map<std::string, std::string> members;
                for (const Json& member : container.pairs ? Children(element.value("variablesReference", 0)) : Json()) {
                    members[member.value("name", "")] = member.value("value", "");
                }
                const long long key = std::stoll(container.pairs ? members["first"] : value);
                EXPECT_TRUE(keys.insert(key).second) << key;
                EXPECT_TRUE(key >= 0 && key < LONG_SIZE) << key;
                if (container.pairs) {
                    EXPECT_EQ(members["second"], std::to_string(2 * key));
                }
            }
        }
    }
}

// Short containers of strings, structs and vectors, also reached through a member
// and as an element of a vector, with their elements and members as LLDB shows them
// (a string's members are each library's own): the elements of a hash table in the
// order of its chain, which is the program's order of iteration (the libraries file
// equal keys of a multimap in other orders). An empty hash table shows its size and
// no elements.
TEST_P(ChainContainerTest, ShortContainersShowTheirElementsAsLLDBShowsThem)
{
    struct Row {
        std::vector<std::string> path;
        int depth;
        std::vector<std::string> elements;
        // What libstdc++'s shows where it differs.
        std::vector<std::string> libstdcxx = {};
    };
    const std::string text = "std::basic_string<char>";
    const std::string pair = "std::pair<const int, int>";
    const std::string libstdcxxText = "{_M_dataplus={...}:" + text + "::_Alloc_hider,_M_string_length=4:" + text +
        "::size_type,={...}:" + text + "::(anonymous union)}";
    const Row rows[] = {
        {{"words"}, 0, {"[0]=\"pear\":" + text, "[1]=\"apple\":" + text, "[2]=\"fig\":" + text}},
        {{"points"}, 1,
            {"[0]={...}:Point{x=1:int,y=2:int}", "[1]={...}:Point{x=3:int,y=4:int}",
                "[2]={...}:Point{x=5:int,y=6:int}"}},
        {{"rows"}, 1,
            {"[0]=size=2:std::vector<int>{[0]=1:int,[1]=2:int}", "[1]=size=0:std::vector<int>",
                "[2]=size=1:std::vector<int>{[0]=3:int}"}},
        {{"notes"}, 0, {"[0]=\"do\":" + text, "[1]=\"re\":" + text, "[2]=\"mi\":" + text}},
        {{"corners"}, 1, {"[0]={...}:Point{x=7:int,y=8:int}", "[1]={...}:Point{x=9:int,y=10:int}"}},
        {{"holder", "inner"}, 0, {"[0]=5:int", "[1]=6:int", "[2]=7:int"}},
        {{"lists", "[0]"}, 0, {"[0]=1:int", "[1]=2:int"}},
        {{"labels"}, 1,
            {"[0]={...}:std::pair<const int, " + text + " >{first=3:const int,second=\"three\":" + text + "}",
                "[1]={...}:std::pair<const int, " + text + " >{first=2:const int,second=\"two\":" + text + "}",
                "[2]={...}:std::pair<const int, " + text + " >{first=1:const int,second=\"one\":" + text + "}"}},
        {{"places"}, 2,
            {"[0]={...}:std::pair<const " + text + ", Point>{first=\"work\":const " + text +
                    "{__r_={...}:std::__compressed_pair<" + text + "::__rep, std::allocator<char> >}," +
                    "second={...}:Point{x=3:int,y=4:int}}",
                "[1]={...}:std::pair<const " + text + ", Point>{first=\"home\":const " + text +
                    "{__r_={...}:std::__compressed_pair<" + text + "::__rep, std::allocator<char> >}," +
                    "second={...}:Point{x=0:int,y=0:int}}"},
            {"[0]={...}:std::pair<const " + text + ", Point>{first=\"work\":const " + text + libstdcxxText +
                    ",second={...}:Point{x=3:int,y=4:int}}",
                "[1]={...}:std::pair<const " + text + ", Point>{first=\"home\":const " + text + libstdcxxText +
                    ",second={...}:Point{x=0:int,y=0:int}}"}},
        {{"tags"}, 0, {"[0]=\"blue\":" + text, "[1]=\"green\":" + text, "[2]=\"red\":" + text}},
        {{"doubles"}, 1,
            {"[0]={...}:" + pair + "{first=2:const int,second=4:int}",
                "[1]={...}:" + pair + "{first=1:const int,second=2:int}",
                "[2]={...}:" + pair + "{first=1:const int,second=3:int}"},
            {"[0]={...}:" + pair + "{first=2:const int,second=4:int}",
                "[1]={...}:" + pair + "{first=1:const int,second=3:int}",
                "[2]={...}:" + pair + "{first=1:const int,second=2:int}"}},
        {{"letters"}, 0, {"[0]=98 'b':char", "[1]=97 'a':char", "[2]=97 'a':char"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.back());
        EXPECT_EQ(Rendered(row.path, row.depth), Libstdcxx() && !row.libstdcxx.empty() ? row.libstdcxx : row.elements);
    }
    const Json empty = Child(locals, "noneHashed");
    EXPECT_EQ(empty.value("value", ""), "size=0");
    EXPECT_EQ(empty.value("variablesReference", int64_t{-1}), 0);
    EXPECT_EQ(Evaluated("noneHashed").value("result", ""), "size=0");
}

// An element far into the long list and the value of an element far into the long
// map are assigned: the variables read again and the program's own output show them.
// The keys of a hash table's elements are refused, and stay as they are.
TEST_P(ChainContainerTest, ElementsFarInAreAssignedInTheDebuggeeAndKeysAreNot)
{
    std::map<std::string, Json> shown = Locals();
    const int64_t linked = shown["linked"].value("variablesReference", int64_t{0});
    const std::string last = "[" + std::to_string(LONG_SIZE - 1) + "]";
    const Json set = Body("setVariable", {{"variablesReference", linked}, {"name", last}, {"value", "4242"}});
    EXPECT_EQ(set.value("value", ""), "4242");
    const Json assigned = Page(linked, LONG_SIZE - 1, 1);
    ASSERT_EQ(assigned.size(), 1U);
    EXPECT_EQ(assigned[0].value("value", ""), "4242");
    long long sum = LONG_SIZE * (LONG_SIZE - 1);
    const int64_t hashed = shown["hashed"].value("variablesReference", int64_t{0});
    const Json far = Page(hashed, LONG_SIZE - 2, 1);
    ASSERT_EQ(far.size(), 1U);
    const int64_t element = far[0].value("variablesReference", int64_t{0});
    const std::string key = Child(element, "first").value("value", "");
    Body("setVariable", {{"variablesReference", element}, {"name", "second"}, {"value", "7"}});
    sum += 7 - 2 * std::stoll(key);
    for (const auto& [reference, name] : {std::pair(element, std::string("first")),
             std::pair(shown["bag"].value("variablesReference", int64_t{0}), std::string("[3]"))}) {
        SCOPED_TRACE(name);
        auto refused = client.Call("setVariable", {{"variablesReference", reference}, {"name", name}, {"value", "9"}});
        ASSERT_TRUE(refused);
        EXPECT_FALSE(refused->value("success", true));
        EXPECT_EQ(refused->value("message", ""), KEY_REFUSAL);
    }
    const Json again = Page(hashed, LONG_SIZE - 2, 1);
    ASSERT_EQ(again.size(), 1U);
    EXPECT_EQ(Child(again[0].value("variablesReference", int64_t{0}), "first").value("value", ""), key);
    EXPECT_EQ(Child(again[0].value("variablesReference", int64_t{0}), "second").value("value", ""), "7");
    Body("continue", {{"threadId", Body("threads", nullptr)["threads"][0].value("id", 0)}});
    const std::string expected = "last 4242 sum " + std::to_string(sum);
    auto output = client.WaitFor([](const Json& message) {
        return message.value("event", "") == "output" &&
            message["body"].value("output", "").find("last ") != std::string::npos;
    });
    ASSERT_TRUE(output);
    EXPECT_NE((*output)["body"].value("output", "").find(expected), std::string::npos) << output->dump();
}

INSTANTIATE_TEST_SUITE_P(Builds, ChainContainerTest,
    testing::ValuesIn(BothLibraries(DEBUGGEE_CHAINS_LIBCXX, DEBUGGEE_CHAINS_LIBSTDCXX)), BuildName);

}  // namespace
}  // namespace Dap::Test

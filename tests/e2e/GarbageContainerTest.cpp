// A DAP client looks, through the built adapter, at containers whose constructors
// have not run, over a stack filled with 0x41 bytes or with words that hold their
// own addresses, built with libc++ and with libstdc++. Their sizes are garbage (up to
// 4294967295) and their nodes lead nowhere or in circles: every page of their
// children is answered within seconds, and so is the next request. Containers of
// nodes whose nodes do not hold their size list their raw members.
#include <chrono>
#include <string>
#include <vector>

#include "e2e/CallerFrameSession.h"

namespace Dap::Test {
namespace {

// A bound that shows a hang: LLDB's formatters walked such nodes for minutes or for
// ever. The answers take milliseconds, the first after the stop (LLDB reads the types
// of the frame) seconds, and each tens of seconds in the sanitizer build on a busy machine.
constexpr std::chrono::seconds PAGE_ANSWER_WAIT{60};
constexpr int GARBAGE_PAGE = 50;

struct GarbageCase {
    const char* library;
    const char* program;
    const char* pattern;
};

void PrintTo(const GarbageCase& param, std::ostream* out)
{
    *out << param.library << "/" << param.pattern;
}

std::string CaseName(const testing::TestParamInfo<GarbageCase>& info)
{
    return std::string(info.param.library) + "_" + info.param.pattern;
}

class GarbageContainerTest : public CallerFrameSession, public testing::WithParamInterface<GarbageCase> {
protected:
    void SetUp() override
    {
        StopAtMarker(GetParam().program, DEBUGGEE_GARBAGE_SOURCE, "BREAK garbage",
            {{"args", Json::array({GetParam().pattern})}});
    }

    bool Libstdcxx() const { return std::string(GetParam().library) == "libstdcxx"; }

    // The response to a request, when it comes within the bound.
    std::optional<Json> Answer(const std::string& command, const Json& arguments,
        std::chrono::seconds wait = PAGE_ANSWER_WAIT)
    {
        const int seq = client.Request(command, arguments);
        return client.WaitResponse(seq, wait);
    }

    // The reference of a watch of the local; 0 when it has no children.
    int64_t Watch(const std::string& local)
    {
        auto watch = Answer("evaluate", {{"expression", local}, {"frameId", callerFrame}, {"context", "watch"}});
        EXPECT_TRUE(watch && watch->value("success", false)) << (watch ? watch->dump() : "no answer");
        return watch ? (*watch)["body"].value("variablesReference", int64_t{0}) : 0;
    }
};

const char* const CONTAINERS[] = {"tree", "ordered", "pairs", "repeated", "linked", "single", "hashed", "bag",
    "hashedPairs", "hashedBag", "queueLike"};

// LLDB's formatters walk from the first node for every child, and on such memory
// they walked for minutes (a page far in) or for ever (a loop of nodes).
TEST_P(GarbageContainerTest, EveryPageIsAnsweredWithinSecondsAndSoIsTheNextRequest)
{
    ASSERT_TRUE(Answer("variables", {{"variablesReference", locals}}));
    for (const char* local : CONTAINERS) {
        SCOPED_TRACE(local);
        const int64_t reference = Watch(local);
        for (const int64_t start : {int64_t{0}, int64_t{200000}, int64_t{2147483000}}) {
            SCOPED_TRACE(start);
            if (reference != 0) {
                auto page = Answer("variables",
                    {{"variablesReference", reference}, {"start", start}, {"count", GARBAGE_PAGE}});
                ASSERT_TRUE(page) << "no answer within " << PAGE_ANSWER_WAIT.count() << " s";
                EXPECT_TRUE(page->value("success", false)) << page->dump();
            }
            auto threads = Answer("threads", nullptr);
            ASSERT_TRUE(threads && threads->value("success", false));
        }
    }
}

// A tree whose header does not agree with its nodes holds none of the elements its
// size claims: its children are its raw members, the only thing its memory shows,
// also when the client asks for all children at once.
TEST_P(GarbageContainerTest, ATreeThatDoesNotCheckOutListsItsRawMembers)
{
    const std::string member = Libstdcxx() ? "_M_t" : "__tree_";
    for (const char* local : {"tree", "ordered", "pairs", "repeated"}) {
        SCOPED_TRACE(local);
        const int64_t reference = Watch(local);
        ASSERT_NE(reference, 0);
        for (const int64_t count : {int64_t{0}, int64_t{GARBAGE_PAGE}}) {
            const Json children = Children(reference, 0, count);
            ASSERT_EQ(children.size(), 1U) << children.dump();
            EXPECT_EQ(children[0].value("name", ""), member);
            EXPECT_EQ(children[0].value("evaluateName", ""), std::string(local) + "." + member);
        }
        EXPECT_EQ(Children(reference, 1, GARBAGE_PAGE).size(), 0U);
        EXPECT_EQ(Children(reference, 200000, GARBAGE_PAGE).size(), 0U);
    }
}

// The libc++ list and hash table of the kinds debuggee, whose sizes LLDB takes from
// their size members, with a member overwritten through an LLDB expression: a size
// beyond the nodes, or a node linked back to the first. Their raw members are listed
// until the member is restored. (LLDB counts a libstdc++ list by walking it.)
class CorruptedChainTest : public CallerFrameSession {
protected:
    void SetUp() override { StopAtMarker(DEBUGGEE_KINDS_LIBCXX, DEBUGGEE_KINDS_SOURCE, "BREAK kinds"); }

    // An LLDB command line, in the frame of the caller once "frame select 1" ran.
    void Run(const std::string& command)
    {
        const Json output = Body("debugInConsole", {{"debugCommand", command}});
        EXPECT_EQ(output.value("output", "").find("error"), std::string::npos) << command << ": " << output.dump();
    }

    // The names of the first children of the local, listed afresh.
    std::vector<std::string> Listed(const std::string& local)
    {
        std::vector<std::string> names;
        for (const Json& child : Children(Child(locals, local).value("variablesReference", int64_t{0}), 0, GARBAGE_PAGE)) {
            names.push_back(child.value("name", "") + "=" + child.value("value", ""));
        }
        return names;
    }
};

TEST_F(CorruptedChainTest, AChainThatEndsOrLoopsBeforeItsSizeListsItsRawMembers)
{
    struct Row {
        const char* local;
        std::vector<std::string> corrupt;
        std::vector<std::string> restore;
        std::string rawMember;
    };
    const std::string first = "linked.__end_.__next_";
    const Row rows[] = {
        {"linked", {"expr linked.__size_alloc_.__value_ = 1048576"}, {"expr linked.__size_alloc_.__value_ = 2"},
            "std::__1::__list_imp<int, std::__1::allocator<int> >"},
        {"linked", {"expr linked.__size_alloc_.__value_ = 5", "expr " + first + "->__next_->__next_ = " + first},
            {"expr " + first + "->__next_->__next_ = &linked.__end_", "expr linked.__size_alloc_.__value_ = 2"},
            "std::__1::__list_imp<int, std::__1::allocator<int> >"},
        {"bag", {"expr bag.__table_.__p2_.__value_ = 1048576"}, {"expr bag.__table_.__p2_.__value_ = 2"}, "__table_"},
    };
    Run("frame select 1");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.corrupt.back());
        const std::vector<std::string> elements = Listed(row.local);
        ASSERT_EQ(elements.size(), 2U);
        for (const std::string& command : row.corrupt) {
            Run(command);
        }
        const std::vector<std::string> raw = Listed(row.local);
        ASSERT_EQ(raw.size(), 1U);
        EXPECT_EQ(raw[0].substr(0, raw[0].find('=')), row.rawMember);
        for (const std::string& command : row.restore) {
            Run(command);
        }
        EXPECT_EQ(Listed(row.local), elements);
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, GarbageContainerTest,
    testing::Values(GarbageCase{"libcxx", DEBUGGEE_GARBAGE_LIBCXX, "bytes"},
        GarbageCase{"libcxx", DEBUGGEE_GARBAGE_LIBCXX, "pointers"},
        GarbageCase{"libstdcxx", DEBUGGEE_GARBAGE_LIBSTDCXX, "bytes"},
        GarbageCase{"libstdcxx", DEBUGGEE_GARBAGE_LIBSTDCXX, "pointers"}),
    CaseName);

}  // namespace
}  // namespace Dap::Test

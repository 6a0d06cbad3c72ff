// A DAP client assigns references through the built adapter, stopped in a function
// of the assignment debuggee whose arguments and a member refer to its caller's
// locals, once built with libc++ and once with libstdc++. An assignment writes the
// object the reference refers to: the reference keeps its address and answers it, as
// the variables answer shows it, its object shows the new value, so does the
// caller's local, and the program steps on over the next line without a fault.
#include <optional>
#include <string>
#include <vector>

#include "e2e/StoppedSession.h"

namespace Dap::Test {
namespace {

const char* const CONST_REFERENCE =
    "Failed to set variable: this reference refers to a const object, which cannot be assigned through it.";

struct ReferenceAssignment {
    // From the Locals of the stopped function: the reference, or a struct and its reference member.
    std::vector<std::string> path;
    const char* wanted;
    // From the caller's Locals: the object referred to, and what it holds before.
    std::vector<std::string> object;
    const char* before;
    // The message of the failure, or nullptr when the assignment is written.
    const char* refusal = nullptr;
};

// An int&, a double&, references to a member of a struct and in a struct, an int&&
// and a const int&.
const std::vector<ReferenceAssignment> REFERENCES = {
    {{"count"}, "55", {"count"}, "10"},
    {{"ratio"}, "2.25", {"ratio"}, "1.5"},
    {{"member"}, "33", {"sample", "count"}, "3"},
    {{"watch", "watched"}, "66", {"spare"}, "5"},
    {{"moved"}, "44", {"moved"}, "4"},
    {{"fixed"}, "1", {"fixed"}, "9", CONST_REFERENCE},
};

class ReferenceAssignmentTest : public StoppedSession, public testing::WithParamInterface<const char*> {
protected:
    // What the reference shows, as the variables answer gives it: the address it holds.
    std::string Address(const ReferenceAssignment& assignment) { return Follow(assignment.path).value("value", ""); }

    // What the reference's one child, the object it refers to, shows.
    std::string Referred(const ReferenceAssignment& assignment)
    {
        const Json children = Children(Follow(assignment.path).value("variablesReference", int64_t{0}));
        EXPECT_EQ(children.size(), 1U) << children.dump();
        return children.empty() ? "" : children[0].value("value", "");
    }

    // What the caller's object holds now.
    std::string Held(const ReferenceAssignment& assignment)
    {
        const Json frames = Body("stackTrace", {{"threadId", thread}, {"startFrame", 1}, {"levels", 1}})["stackFrames"];
        EXPECT_EQ(frames.size(), 1U);
        const int64_t caller = frames.empty() ? 0 : frames[0].value("id", int64_t{0});
        const int64_t callerLocals =
            Body("scopes", {{"frameId", caller}})["scopes"][0].value("variablesReference", int64_t{0});
        return Follow(callerLocals, assignment.object).value("value", "");
    }

    static std::string Expected(const ReferenceAssignment& assignment)
    {
        return assignment.refusal == nullptr ? assignment.wanted : assignment.before;
    }
};

TEST_P(ReferenceAssignmentTest, AssigningAReferenceAssignsTheCallersObject)
{
    StopAt(GetParam(), DEBUGGEE_ASSIGNMENTS_SOURCE, {"BREAK references"});
    for (const ReferenceAssignment& assignment : REFERENCES) {
        SCOPED_TRACE(assignment.path.back());
        EXPECT_EQ(Held(assignment), assignment.before);
        const std::string address = Address(assignment);
        const std::optional<Json> answer = Assign(assignment.path, assignment.wanted);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->value("success", false), assignment.refusal == nullptr) << answer->dump();
        if (assignment.refusal == nullptr) {
            EXPECT_EQ((*answer)["body"].value("value", ""), address);
        } else {
            EXPECT_EQ(answer->value("message", ""), assignment.refusal);
        }
        EXPECT_EQ(Address(assignment), address);
        EXPECT_EQ(Referred(assignment), Expected(assignment));
        EXPECT_EQ(Held(assignment), Expected(assignment));
    }
    Body("next", {{"threadId", thread}});
    const std::optional<Json> stopped = NextStop();
    ASSERT_TRUE(stopped);
    EXPECT_EQ((*stopped)["body"].value("reason", ""), "step") << stopped->dump();
    for (const ReferenceAssignment& assignment : REFERENCES) {
        SCOPED_TRACE(assignment.path.back() + " after next");
        EXPECT_EQ(Held(assignment), Expected(assignment));
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ReferenceAssignmentTest,
    testing::Values(DEBUGGEE_ASSIGNMENTS_LIBCXX, DEBUGGEE_ASSIGNMENTS_LIBSTDCXX),
    [](const testing::TestParamInfo<const char*>& info) { return info.index == 0 ? "libcxx" : "libstdcxx"; });

}  // namespace
}  // namespace Dap::Test

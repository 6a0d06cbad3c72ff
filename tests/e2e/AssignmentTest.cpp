// A DAP client assigns to elements and members of the assignment debuggee through
// the built adapter, once built with libc++ and once with libstdc++. Each value is
// read again on the same stop and after stepping over a line: an assignment answers
// success exactly when the debuggee holds the new value.
#include <ostream>
#include <string>
#include <vector>

#include "e2e/StoppedSession.h"

namespace Dap::Test {
namespace {

const char* const NOT_HELD = "Failed to set variable: the debuggee's memory does not hold this value; LLDB shows a copy.";
const char* const BIT_FIELD = "Failed to set variable: LLDB would overwrite the bit-fields next to this one.";
const char* const KEY =
    "Failed to set variable: a key keeps its element's place in its container; changing it would break the container.";

struct Assignment {
    // From the Locals: the local, then each child down to the one assigned.
    std::vector<std::string> path;
    const char* before;
    const char* wanted;
    // The message of the failure, or nullptr when the assignment is written.
    const char* refusal = nullptr;
    // What the value shows when written, where that is not the text typed.
    const char* shown = nullptr;
};

struct AssignmentCase {
    const char* name;
    const char* program;
    std::vector<Assignment> assignments;
    // Paths to C strings the library shows.
    std::vector<std::vector<std::string>> pointers;
};

void PrintTo(const AssignmentCase& param, std::ostream* out)
{
    *out << param.name;
}

class AssignmentTest : public StoppedSession, public testing::WithParamInterface<AssignmentCase> {
protected:
    std::string ValueNow(const Assignment& assignment) { return Follow(assignment.path).value("value", ""); }

    static std::string Held(const Assignment& assignment)
    {
        return assignment.refusal != nullptr ? assignment.before : Shown(assignment);
    }

    static std::string Shown(const Assignment& assignment)
    {
        return assignment.shown != nullptr ? assignment.shown : assignment.wanted;
    }
};

TEST_P(AssignmentTest, AnAssignmentSucceedsOnlyWhenTheDebuggeeHoldsTheValue)
{
    StopAt(GetParam().program, DEBUGGEE_ASSIGNMENTS_SOURCE, {"BREAK assignments"});
    for (const Assignment& assignment : GetParam().assignments) {
        SCOPED_TRACE(assignment.path.front() + " " + assignment.path.back());
        EXPECT_EQ(ValueNow(assignment), assignment.before);
        const std::optional<Json> answer = Assign(assignment.path, assignment.wanted);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->value("success", false), assignment.refusal == nullptr) << answer->dump();
        if (assignment.refusal == nullptr) {
            EXPECT_EQ((*answer)["body"].value("value", ""), Shown(assignment));
        } else {
            EXPECT_EQ(answer->value("message", ""), assignment.refusal);
        }
        EXPECT_EQ(ValueNow(assignment), Held(assignment));
    }
    ASSERT_NO_FATAL_FAILURE(Resume("next"));
    for (const Assignment& assignment : GetParam().assignments) {
        SCOPED_TRACE(assignment.path.front() + " " + assignment.path.back() + " after next");
        EXPECT_EQ(ValueNow(assignment), Held(assignment));
    }
}

// Written in both builds: three elements of one deque, each reached in another way,
// a vector's and a map's elements, plain members and locals, a long double (whose
// write LLDB reports as failed though it makes it; a text that is no number is
// refused with LLDB's reason), and enums given by an enumerator, a scoped
// enumerator or a number, also as elements of a deque and a stack and as an atomic.
const std::vector<Assignment> WRITTEN = {{{"queued", "[0]"}, "4", "75"}, {{"queuedRef", "[1]"}, "5", "76"},
    {{"queuedPtr", "[2]"}, "6", "77"}, {{"numbers", "[1]"}, "8", "78"}, {{"ordered", "[0]", "second"}, "100", "79"},
    {{"plain", "first"}, "1", "80"}, {{"number"}, "3", "81"}, {{"wide"}, "1.5", "2.5"},
    {{"wide"}, "2.5", "2.5.5", "String contains multiple dots"}, {{"color"}, "Red", "Green"},
    {{"mode"}, "Manual", "Mode::Auto", nullptr, "Auto"}, {{"shade"}, "Red", "2", nullptr, "Blue"},
    {{"hues", "[1]"}, "Red", "Green"}, {{"hues", "[0]"}, "Red", "2", nullptr, "Blue"}};

// Where the libraries differ: libc++'s stacks and queues are read from their deque
// and list its elements, its atomics show their value as a number; libstdc++'s show
// the deque and the atomic's member.
const std::vector<Assignment> LIBCXX_ENUMS = {{{"piled", "[0]"}, "Red", "Color::Blue", nullptr, "Blue"},
    {{"atomicHue", "Value"}, "0", "Green", nullptr, "1"}};
const std::vector<Assignment> LIBSTDCXX_ENUMS = {{{"piled", "c", "[0]"}, "Red", "Color::Blue", nullptr, "Blue"},
    {{"atomicHue", "_M_i"}, "Red", "Green"}};

// Bit-fields are refused in both builds, and their neighbours keep their values; so
// is a bit of a bitset, which LLDB shows as a copy.
const std::vector<Assignment> BIT_FIELDS = {{{"flags", "low"}, "1", "6", BIT_FIELD},
    {{"flags", "high"}, "2", "3", BIT_FIELD}, {{"bits", "[1]"}, "false", "true", NOT_HELD}};

// Elements of lists and forward lists, read from their nodes, are written in both builds.
const std::vector<Assignment> LISTS = {{{"linked", "[1]"}, "2", "72"}, {{"single", "[1]"}, "2", "73"}};

// A key of a set's or a map's element, and a member of one, is refused in both
// builds and keeps its value.
const std::vector<Assignment> KEYS = {{{"ordered", "[0]", "first"}, "1", "5", KEY}, {{"keys", "[0]"}, "5", "6", KEY},
    {{"spans", "[0]", "second"}, "2", "3", KEY}};

std::vector<Assignment> Joined(std::vector<Assignment> first, const std::vector<Assignment>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The elements of hash tables are read from their nodes: a value is written, a key
// refused.
const std::vector<Assignment> HASH_TABLES = {{{"hashed", "[0]", "second"}, "10", "74"},
    {{"hashed", "[0]", "first"}, "1", "7", KEY}, {{"hashedKeys", "[0]"}, "6", "8", KEY}};

// A local, an element of a queue and an atomic, each a C string. LLDB shows no
// string after the address of libc++'s atomic member, so addresses are compared.
TEST_P(AssignmentTest, APointerTakesTheAddressAnotherPointerHolds)
{
    StopAt(GetParam().program, DEBUGGEE_ASSIGNMENTS_SOURCE, {"BREAK assignments"});
    const std::string other = Follow({"other"}).value("value", "");
    ASSERT_NE(other.find("\"world\""), std::string::npos) << other;
    const auto address = [](const std::string& shown) { return shown.substr(0, shown.find(' ')); };
    const std::vector<std::vector<std::string>>& pointers = GetParam().pointers;
    for (const std::vector<std::string>& path : pointers) {
        SCOPED_TRACE(path.front());
        const std::optional<Json> answer = Assign(path, "other");
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->value("success", false)) << answer->dump();
        const std::string shown = Follow(path).value("value", "");
        EXPECT_EQ((*answer)["body"].value("value", ""), shown);
        EXPECT_EQ(address(shown), address(other));
    }
    ASSERT_NO_FATAL_FAILURE(Resume("next"));
    for (const std::vector<std::string>& path : pointers) {
        EXPECT_EQ(address(Follow(path).value("value", "")), address(other)) << path.front();
    }
}

const std::vector<Assignment> EVERY = Joined(Joined(Joined(Joined(LISTS, HASH_TABLES), KEYS), WRITTEN), BIT_FIELDS);

INSTANTIATE_TEST_SUITE_P(Builds, AssignmentTest,
    testing::Values(AssignmentCase{"libcxx", DEBUGGEE_ASSIGNMENTS_LIBCXX, Joined(EVERY, LIBCXX_ENUMS),
                        {{"word"}, {"words", "[0]"}, {"atomicWord", "Value"}}},
        AssignmentCase{"libstdcxx", DEBUGGEE_ASSIGNMENTS_LIBSTDCXX, Joined(EVERY, LIBSTDCXX_ENUMS),
            {{"word"}, {"words", "c", "[0]"}, {"atomicWord", "_M_b", "_M_p"}}}),
    [](const testing::TestParamInfo<AssignmentCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dap::Test

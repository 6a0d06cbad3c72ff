// A DAP client assigns registers of the Registers scope and a local that an optimised
// build keeps in a register, through the built adapter, on the register debuggee
// (built with -O1, its argument n in rdi at the marker line): each assignment
// answers the new value, which the variables and evaluate answers then show, the
// register that holds n holds the new n, and what the program goes on with keeps it.
#include <string>
#include <vector>

#include "e2e/StoppedSession.h"

namespace Dap::Test {
namespace {

// The set of registers that rax, rdi and r12 belong to.
const char* const GENERAL = "General Purpose Registers";

struct RegisterAssignment {
    // The scope, and the register set when it is the Registers scope.
    const char* scope;
    const char* set;
    const char* name;
    const char* wanted;
    // What the variables answer shows, and what evaluating expression answers.
    const char* shown;
    const char* expression;
    const char* evaluated;
    // Whether the program's next line leaves the value as it is (it counts in rax).
    bool kept;
};

const RegisterAssignment ASSIGNMENTS[] = {
    {"Locals", nullptr, "n", "123", "123", "n", "123", true},
    {"Registers", GENERAL, "r12", "0x1234", "0x0000000000001234", "$r12", "4660", true},
    {"Registers", GENERAL, "rax", "77", "0x000000000000004d", "$rax", "77", false},
};

class RegisterAssignmentTest : public StoppedSession {
protected:
    // The reference of a scope of the stopped frame, or of a register set in it.
    int64_t Parent(const std::string& scopeName, const char* set)
    {
        const Json scopes = Body("scopes", {{"frameId", frame}})["scopes"];
        for (const Json& scope : scopes) {
            if (scope.value("name", "") == scopeName) {
                const int64_t reference = scope.value("variablesReference", int64_t{0});
                return set == nullptr ? reference : Child(reference, set).value("variablesReference", int64_t{0});
            }
        }
        ADD_FAILURE() << "no scope " << scopeName;
        return 0;
    }

    int64_t Parent(const RegisterAssignment& assignment) { return Parent(assignment.scope, assignment.set); }

    std::string Shown(const RegisterAssignment& assignment)
    {
        return Child(Parent(assignment), assignment.name).value("value", "");
    }

    std::string Rdi() { return Child(Parent("Registers", GENERAL), "rdi").value("value", ""); }

    std::string Evaluated(const std::string& expression)
    {
        return Body("evaluate", {{"expression", expression}, {"frameId", frame}, {"context", "watch"}})
            .value("result", "");
    }
};

TEST_F(RegisterAssignmentTest, RegistersAndValuesHeldInRegistersAreAssignedAndShownAnew)
{
    StopAt(DEBUGGEE_REGISTERS, DEBUGGEE_REGISTERS_SOURCE, {"BREAK registers"});
    ASSERT_EQ(Rdi(), "0x000000000000000a") << "n is not held in rdi";
    for (const RegisterAssignment& assignment : ASSIGNMENTS) {
        SCOPED_TRACE(assignment.name);
        const std::optional<Json> answer = client.Call("setVariable",
            {{"variablesReference", Parent(assignment)}, {"name", assignment.name}, {"value", assignment.wanted}});
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->value("success", false)) << answer->dump();
        EXPECT_EQ((*answer)["body"].value("value", ""), assignment.shown) << answer->dump();
        EXPECT_EQ(Shown(assignment), assignment.shown);
        EXPECT_EQ(Evaluated(assignment.expression), assignment.evaluated);
    }
    EXPECT_EQ(Rdi(), "0x000000000000007b");
    ASSERT_NO_FATAL_FAILURE(Resume("next"));
    for (const RegisterAssignment& assignment : ASSIGNMENTS) {
        if (assignment.kept) {
            SCOPED_TRACE(std::string(assignment.name) + " after next");
            EXPECT_EQ(Shown(assignment), assignment.shown);
        }
    }
}

}  // namespace
}  // namespace Dap::Test

// Children of vectors and C arrays read from memory: every page equals the generic
// path's, on libc++ and libstdc++, and element types, layouts, summaries or formats
// the reader does not know leave the listing to the generic path.
#include "debugger/lldbapi/ContiguousChildren.h"
#include "debugger/lldbapi/DefaultCategoryEntry.h"
#include "debugger/lldbapi/InspectionFixture.h"

namespace Dap::Protocol {

// Failures show the fields of a variable, not its bytes.
void PrintTo(const Variable& variable, std::ostream* out)
{
    *out << "{" << variable.name << " = " << variable.value << ", type " << variable.type.value_or("-") << ", path "
         << variable.evaluateName.value_or("-") << ", at " << variable.memoryAddress.value_or("-") << ", reference "
         << variable.variablesReference << ", line " << variable.declaredLine.value_or(-1) << "}";
}

}  // namespace Dap::Protocol

namespace Dap::Test {
namespace {

struct Build {
    const char* name;
    const char* program;
};

const Build BUILDS[] = {
    {"libcxx", DEBUGGEE_CONTIGUOUS_LIBCXX},
    {"libstdcxx", DEBUGGEE_CONTIGUOUS_LIBSTDCXX},
};

// While it lives, the integer types (which have no summary of their own) get a
// summary that prints nothing: every text stays as it was, but the reader steps
// aside, so the listing is the generic path's.
class IntegerSummary {
public:
    explicit IntegerSummary(lldb::SBDebugger debugger) : category(debugger.GetDefaultCategory())
    {
        category.AddTypeSummary(integers, lldb::SBTypeSummary::CreateWithCallback(PrintNothing));
    }
    ~IntegerSummary() { category.DeleteTypeSummary(integers); }

private:
    static bool PrintNothing(lldb::SBValue, lldb::SBTypeSummaryOptions, lldb::SBStream&) { return true; }

    lldb::SBTypeCategory category;
    lldb::SBTypeNameSpecifier integers{"^(unsigned )?(short|int|long|long long)$|^unsigned$", true};
};

using VariableList = std::vector<Protocol::Variable>;

class ContiguousChildrenTest : public InspectionFixture, public testing::WithParamInterface<Build> {
protected:
    std::string StopMarker() const override { return "BREAK contiguous"; }
    const char* Program() const override { return GetParam().program; }
    const char* Source() const override { return DEBUGGEE_CONTIGUOUS_SOURCE; }

    int64_t Reference(const std::string& local)
    {
        const int64_t reference = Local(local).variablesReference;
        EXPECT_NE(reference, 0) << local;
        return reference;
    }

    VariableList GenericPage(int64_t reference, std::optional<int64_t> start = std::nullopt,
        std::optional<int64_t> count = std::nullopt)
    {
        const IntegerSummary summary(debugger->sbDebugger);
        auto page = Variables(reference, start, count);
        return page ? page->variables : VariableList{};
    }

    // Every child, as a paging client gets them: an answer ends early when LLDB makes
    // the children slowly (the sanitizer on a busy machine), and the rest is asked for
    // from where it ended.
    VariableList AllChildren(int64_t reference)
    {
        VariableList all;
        for (;;) {
            const std::optional<int64_t> start = all.empty() ? std::nullopt : std::optional<int64_t>(all.size());
            auto page = Variables(reference, start);
            if (!page || page->variables.empty()) {
                return all;
            }
            all.insert(all.end(), page->variables.begin(), page->variables.end());
        }
    }

    VariableList GenericChildren(int64_t reference)
    {
        const IntegerSummary summary(debugger->sbDebugger);
        return AllChildren(reference);
    }

    // The reader on all children of a local, with the generic listing as its generic path.
    std::optional<VariableList> ReadAll(int64_t reference, const VariableList& generic)
    {
        lldb::SBValue value = debugger->variableReferences.FindReference(reference).Value();
        const MakeVariable lookUp = [&generic](lldb::SBValue child) {
            const char* name = child.GetName();
            const Protocol::Variable* found = name != nullptr ? Find(generic, name) : nullptr;
            return found != nullptr ? *found : Protocol::Variable{};
        };
        const uint32_t total = value.GetNumChildren();
        return ReadContiguousChildren(value, total, 0, total, lookUp);
    }
};

TEST_P(ContiguousChildrenTest, IntegerElementsAreReadFromMemoryAsTheGenericPathListsThem)
{
    struct Row {
        const char* local;
        bool fromMemory;
    };
    const Row rows[] = {
        {"numbers", true},
        {"shorts", true},
        {"wide", true},
        {"signedWide", true},
        {"single", true},
        {"grid", true},
        // Characters are shown as characters, structs and rows have children of their
        // own, a deque's blocks and a set's nodes lie apart.
        {"bytes", false},
        {"letters", false},
        {"pairs", false},
        {"matrix", false},
        {"spread", false},
        {"ordered", false},
    };
    for (const Row& row : rows) {
        const int64_t reference = Reference(row.local);
        const VariableList generic = GenericChildren(reference);
        ASSERT_FALSE(generic.empty()) << row.local;
        const std::optional<VariableList> read = ReadAll(reference, generic);
        EXPECT_EQ(read.has_value(), row.fromMemory) << row.local;
        if (read) {
            EXPECT_EQ(*read, generic) << row.local;
        }
        {
            // A summary of the element type, whatever it prints, is left to LLDB.
            const IntegerSummary summary(debugger->sbDebugger);
            EXPECT_FALSE(ReadAll(reference, generic)) << row.local;
        }
        EXPECT_EQ(AllChildren(reference), generic) << row.local;
    }
}

TEST_P(ContiguousChildrenTest, EveryPageEqualsTheGenericPage)
{
    struct Window {
        std::optional<int64_t> start;
        std::optional<int64_t> count;
        size_t size;  // of the page of numbers, 17 children
    };
    const Window windows[] = {
        {std::nullopt, std::nullopt, 17},
        {0, 5, 5},
        {5, 0, 12},
        {15, 2, 2},
        {16, 1, 1},
        {15, 10, 2},
        {17, 1, 0},
        {40, 3, 0},
        {-3, 5, 2},
    };
    for (const char* local : {"numbers", "grid"}) {
        const int64_t reference = Reference(local);
        for (const Window& window : windows) {
            const VariableList generic = GenericPage(reference, window.start, window.count);
            if (std::string(local) == "numbers") {
                EXPECT_EQ(generic.size(), window.size) << window.start.value_or(0) << "+" << window.count.value_or(0);
            }
            EXPECT_EQ(Variables(reference, window.start, window.count)->variables, generic)
                << local << " " << window.start.value_or(0) << "+" << window.count.value_or(0);
        }
    }
}

TEST_P(ContiguousChildrenTest, AFormatTheReaderDoesNotKnowLeavesTheChildrenToTheGenericPath)
{
    const DefaultCategoryEntry hex(debugger->sbDebugger, "int", lldb::SBTypeFormat(lldb::eFormatHex));
    const int64_t reference = Reference("numbers");
    const VariableList generic = GenericPage(reference);
    EXPECT_FALSE(ReadAll(reference, generic));
    const VariableList listed = Variables(reference)->variables;
    EXPECT_EQ(listed, generic);
    ASSERT_GT(listed.size(), 2U);
    EXPECT_EQ(listed[2].value, "0x00000002");
}

INSTANTIATE_TEST_SUITE_P(Builds, ContiguousChildrenTest, testing::ValuesIn(BUILDS),
    [](const testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Dap::Test

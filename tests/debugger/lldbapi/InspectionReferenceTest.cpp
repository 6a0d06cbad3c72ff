// Reference ids and the variable reference store, without a debuggee.
#include <gtest/gtest.h>

#include <limits>

#include "debugger/lldbapi/ReferenceId.h"
#include "debugger/lldbapi/VariableReferenceStore.h"

namespace Dap::Test {
namespace {

// The generator hands out ids one after another from 1000; once the counter reaches 2147483646
// that value is returned and the next call wraps back to 1000, so 2147483647 is never handed out.
TEST(InspectionReferenceIdTest, StartsAt1000AndWrapsBeforeTheLargestSigned32BitValue)
{
    ReferenceIdGenerator generator;
    EXPECT_EQ(NextReferenceId(generator), 1000);
    EXPECT_EQ(NextReferenceId(generator), 1001);
    // Writing the counter directly skips some two billion draws; the next call returns the
    // counter's own value.
    generator.counter = std::numeric_limits<int32_t>::max() - 1;
    EXPECT_EQ(NextReferenceId(generator), 2147483646);
    EXPECT_EQ(NextReferenceId(generator), 1000);
    EXPECT_EQ(NextReferenceId(generator), 1001);
}

// Both calls return the same object, so every draw in the process continues one sequence; the
// first id here is only bounded below because earlier draws may already have advanced it.
TEST(InspectionReferenceIdTest, TheProcessHasOneGenerator)
{
    EXPECT_EQ(&GetReferenceIdGenerator(), &GetReferenceIdGenerator());
    const int32_t first = NextReferenceId(GetReferenceIdGenerator());
    EXPECT_GE(first, 1000);
    EXPECT_EQ(NextReferenceId(GetReferenceIdGenerator()), first + 1);
}

// A child id is keyed by its parent id and its name: the same pair returns the same id, while
// another name or another parent draws a new one; Clear forgets every key, so the old pair then
// gets a fresh id.
TEST(InspectionReferenceStoreTest, AKeyKeepsItsIdUntilTheStoreIsCleared)
{
    VariableReferenceStore store;
    const int64_t frame = store.GetChildReferenceId(0, "[1,0]");
    EXPECT_EQ(store.GetChildReferenceId(0, "[1,0]"), frame);
    EXPECT_NE(store.GetChildReferenceId(0, "[2,0]"), frame);
    const int64_t locals = store.GetChildReferenceId(frame, "[Locals]");
    EXPECT_NE(store.GetChildReferenceId(frame + 1, "[Locals]"), locals);
    store.Clear();
    EXPECT_NE(store.GetChildReferenceId(0, "[1,0]"), frame);
}

// SetReference on an id that already has a record replaces it, so id 1500 turns from LOCALS into
// GLOBALS; after Clear the record reads as the FRAME default and the path reads as empty.
TEST(InspectionReferenceStoreTest, RecordsAndPathsAreFoundByIdUntilCleared)
{
    VariableReferenceStore store;
    store.SetReference(1500, LOCALS, lldb::SBFrame());
    store.SetReference(1501, CHILDREN, lldb::SBValue());
    store.SetExpressionPath(1501, "shape.origin");
    EXPECT_EQ(store.FindReference(1500).kind, LOCALS);
    EXPECT_EQ(store.FindReference(1501).kind, CHILDREN);
    EXPECT_EQ(store.GetExpressionPath(1501), "shape.origin");
    store.SetReference(1500, GLOBALS, lldb::SBFrame());
    EXPECT_EQ(store.FindReference(1500).kind, GLOBALS);
    store.Clear();
    EXPECT_EQ(store.FindReference(1501).kind, FRAME);
    EXPECT_EQ(store.GetExpressionPath(1501), "");
}

// An id with no record reads as kind FRAME with an invalid frame, an empty path and no variable; a
// drawn child id also has no record until SetReference gives it one.
TEST(InspectionReferenceStoreTest, AnUnknownIdReadsAsAnEmptyFrameAndInsertsNothing)
{
    VariableReferenceStore store;
    const ReferenceRecord record = store.FindReference(4242);
    EXPECT_EQ(record.kind, FRAME);
    EXPECT_FALSE(record.Frame().IsValid());
    EXPECT_EQ(store.GetExpressionPath(4242), "");
    EXPECT_FALSE(FindReferencedVariable(store, "x", 4242).IsValid());
    const int64_t drawn = store.GetChildReferenceId(0, "probe");
    EXPECT_EQ(store.GetChildReferenceId(0, "probe"), drawn);
    EXPECT_EQ(store.FindReference(drawn).kind, FRAME);
}

}  // namespace
}  // namespace Dap::Test

/*
 * Checks the value rules of the protocol record types. Source copies deeply, through nested
 * sources and its adapterData. Source compares member by member, and it moves without throwing.
 * Copy assignment, value initialisation and inherited members also behave as plain values. Two
 * small helpers build nested Source trees and reach the JSON held in adapterData.
 */
#include <any>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "protocol/EventBodies.h"
#include "protocol/InspectionArguments.h"
#include "protocol/InspectionRecords.h"
#include "protocol/SourceRecords.h"

namespace Dap::Protocol {
namespace {

// Containers such as std::vector move their elements on reallocation only when the move cannot
// throw, so nested source lists would be copied instead if Source lost this.
static_assert(std::is_nothrow_move_constructible_v<Source>);
static_assert(std::is_nothrow_move_assignable_v<Source>);

// An empty nested list leaves sources untouched, so a leaf never receives an empty list.
Source Named(const std::string& name, std::vector<Source> nested = {})
{
    Source source;
    source.name = name;
    if (!nested.empty()) {
        source.sources = std::move(nested);
    }
    return source;
}

// Precondition: adapterData is set and holds an nlohmann::json; otherwise the dereference or the
// std::any_cast fails, and the cast throws std::bad_any_cast.
nlohmann::json& JsonOf(Source& source)
{
    return std::any_cast<nlohmann::json&>(*source.adapterData);
}

TEST(RecordsTest, CopiedSourceIsIndependentAtEveryNestingLevel)
{
    Source original = Named("top", {Named("middle", {Named("bottom", {Named("leaf")})})});
    Source copy = original;
    ASSERT_EQ(copy, original);

    Source& leafOfCopy = (*(*(*copy.sources)[0].sources)[0].sources)[0];
    leafOfCopy.name = "changed";
    leafOfCopy.path = "/tmp/a.c";

    const Source& leafOfOriginal = (*(*(*original.sources)[0].sources)[0].sources)[0];
    EXPECT_EQ(leafOfOriginal.name, "leaf");
    EXPECT_FALSE(leafOfOriginal.path.has_value());
    EXPECT_NE(copy, original);
}

TEST(RecordsTest, AdapterDataIsCopiedAsASeparateJsonValueAndMoved)
{
    Source original;
    original.adapterData = nlohmann::json{{"id", 7}, {"tags", {"a", "b"}}};

    Source copy = original;
    EXPECT_EQ(JsonOf(copy), JsonOf(original));
    // The copy's id becomes 8 while the original keeps 7, which shows the JSON was duplicated
    // rather than shared.
    JsonOf(copy)["id"] = 8;
    EXPECT_EQ(JsonOf(original)["id"], 7);
    EXPECT_NE(copy, original);

    Source movedTo = std::move(copy);
    ASSERT_TRUE(movedTo.adapterData.has_value());
    EXPECT_EQ(JsonOf(movedTo)["id"], 8);
}

TEST(RecordsTest, SourcesCompareMemberWiseAndAdapterDataByJsonValue)
{
    auto withData = [](std::any data) {
        Source source;
        source.path = "/src/main.c";
        source.adapterData = std::move(data);
        return source;
    };
    Source plain;
    plain.path = "/src/main.c";
    Source withChecksum = plain;
    withChecksum.checksums = std::vector<Checksum>{{ChecksumAlgorithm::SHA1, "ab"}};

    EXPECT_EQ(withData(nlohmann::json{1, 2}), withData(nlohmann::json{1, 2}));
    EXPECT_EQ(withData(std::any{}), withData(std::any{}));
    EXPECT_NE(withData(nlohmann::json{1, 2}), withData(nlohmann::json{1, 3}));
    EXPECT_NE(withData(nlohmann::json{1, 2}), plain);
    EXPECT_NE(withData(nlohmann::json(1)), withData(1));  // only JSON values can be compared
    // Even two equal ints compare unequal, because a payload that is not JSON never matches.
    EXPECT_NE(withData(1), withData(1));
    EXPECT_NE(plain, withChecksum);
    EXPECT_NE(plain, Source{});
}

TEST(RecordsTest, CopyAssigningAnAbsentDataBreakpointClearsIt)
{
    BreakpointEventBody target;
    target.dataBreakpoint = DataBreakpoint{"0x1000", DataBreakpointAccessType::WRITE, "x > 1", std::nullopt};
    target.hitCount = 3;
    BreakpointEventBody source;
    source.breakpoint.verified = true;

    // Assigning a body whose optionals are empty must clear the target's dataBreakpoint and
    // hitCount rather than keep their old values.
    target = source;

    EXPECT_FALSE(target.dataBreakpoint.has_value());
    EXPECT_FALSE(target.hitCount.has_value());
    EXPECT_EQ(target, source);
}

TEST(RecordsTest, ValueInitialisedStackFrameHasNothingSet)
{
    StackFrame frame{};
    EXPECT_EQ(frame.id, 0);
    EXPECT_EQ(frame.name, "");
    EXPECT_EQ(frame.line, 0);
    EXPECT_EQ(frame.column, 0);
    EXPECT_EQ(frame, (StackFrame{0, "", 0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt}));
}

TEST(RecordsTest, StackFrameFormatComparesItsInheritedHex)
{
    StackFrameFormat left;
    left.parameters = true;
    StackFrameFormat right = left;
    EXPECT_EQ(left, right);

    right.hex = false;
    EXPECT_NE(left, right);

    // A dynamic_cast down from a base reference needs a polymorphic ValueFormat, and here it must
    // give back the same object.
    const ValueFormat& asValueFormat = right;
    EXPECT_EQ(dynamic_cast<const StackFrameFormat*>(&asValueFormat), &right);
}

}  // namespace
}  // namespace Dap::Protocol

// The breakpoint requests.
#include <gtest/gtest.h>

#include "RequestTestSupport.h"

namespace Dap::Test {
namespace {

using namespace Protocol;

// These rows fix the setBreakpoints rules. A line of 3.7 is cut to 3, omitted optional members
// stay at their defaults, and breakpoints given as an object are taken in key order.
TEST(RequestBreakpointTest, SetBreakpointsConverts)
{
    // The first breakpoint sets every member and the second sets only line, so the second must
    // equal a SourceBreakpoint with just .line = 9.
    const json full = {{"source", {{"path", "/a.c"}}},
        {"breakpoints",
            {{{"line", 3.7}, {"column", 2}, {"condition", "i > 1"}, {"hitCondition", "3"}, {"logMessage", "x={x}"},
                {"hitOnce", true}},
                {{"line", 9}}}},
        {"lines", {3, 9}}, {"sourceModified", false}};
    // Positional order is line, column, condition, hitCondition, logMessage, hitOnce, the same
    // order as the first JSON entry.
    SetBreakpointsArguments expected{SourceAt("/a.c"),
        std::vector<SourceBreakpoint>{{3, 2, "i > 1", "3", "x={x}", true}, {.line = 9}}, std::vector<int64_t>{3, 9}, false};
    RunConvertRows({
        Gives<SetBreakpointsRequest>("setBreakpoints all", Message("setBreakpoints", full), expected),
        Gives<SetBreakpointsRequest>("setBreakpoints empty list",
            Message("setBreakpoints", {{"source", {{"path", "/a.c"}}}, {"breakpoints", json::array()}}),
            SetBreakpointsArguments{.source = SourceAt("/a.c"), .breakpoints = std::vector<SourceBreakpoint>{}}),
        Gives<SetBreakpointsRequest>("setBreakpoints no list", Message("setBreakpoints", {{"source", {{"path", "/a.c"}}}}),
            SetBreakpointsArguments{.source = SourceAt("/a.c")}),
        Gives<SetBreakpointsRequest>("setBreakpoints object list",
            Message("setBreakpoints",
                {{"source", {{"path", "/a.c"}}}, {"breakpoints", {{"b", {{"line", 2}}}, {"a", {{"line", 1}}}}}}),
            SetBreakpointsArguments{
                .source = SourceAt("/a.c"), .breakpoints = std::vector<SourceBreakpoint>{{.line = 1}, {.line = 2}}}),
    });
}

// Function, data and instruction breakpoints are each converted once with every member set and
// once with only the required ones.
TEST(RequestBreakpointTest, FunctionDataAndInstructionBreakpointsConvert)
{
    // Every member of the function breakpoint is set, the nested data object included, so any
    // member the converter drops shows up as a mismatch.
    const json function = {{"name", "main"}, {"condition", "c"}, {"hitCondition", "2"}, {"enabled", true},
        {"id", "f1"}, {"sessionData", {1, 2}}, {"hitOnce", false}, {"isRegex", true}, {"moduleName", "a.out"},
        {"data",
            {{"supportsConditionalBreakpoints", true}, {"supportsHitConditionalBreakpoints", false},
                {"supportsLogPoints", true}, {"supportsFunctionBreakpoints", true}, {"supportsDataBreakpoints", false},
                {"id", 3}, {"verified", true}, {"line", 12}, {"sessionId", "s"}}}};
    // The aggregate order differs from the JSON key order: isRegex true and hitOnce false come
    // after data. The nine data values follow the nested keys in order, so positions must be
    // rechecked whenever members change.
    FunctionBreakpoint main{"main", "c", "2", true, "f1", json{1, 2},
        FunctionBreakpointData{true, false, true, true, false, 3, true, 12, "s"}, true, false, "a.out"};
    // The second JSON entry has data 5, which is not an object, and it is expected to give a
    // default-constructed FunctionBreakpointData rather than a failure.
    FunctionBreakpoint plain;
    plain.name = "f";
    plain.data = FunctionBreakpointData{};
    // A dataBreakpointInfo without variablesReference gives std::nullopt. The instruction row
    // shows that a negative offset such as -4 is kept as given.
    RunConvertRows({
        Gives<SetFunctionBreakpointsRequest>("function all",
            Message("setFunctionBreakpoints", {{"breakpoints", {function, {{"name", "f"}, {"data", 5}}}}}),
            SetFunctionBreakpointsArguments{{main, plain}}),
        Gives<SetFunctionBreakpointsRequest>("function empty", Message("setFunctionBreakpoints", {{"breakpoints", json::array()}}),
            SetFunctionBreakpointsArguments{}),
        Gives<DataBreakpointInfoRequest>("dataBreakpointInfo", Message("dataBreakpointInfo", {{"name", "x"}, {"variablesReference", 3}}),
            DataBreakpointInfoArguments{"x", 3}),
        Gives<DataBreakpointInfoRequest>("dataBreakpointInfo name only", Message("dataBreakpointInfo", {{"name", "y"}}),
            DataBreakpointInfoArguments{"y", std::nullopt}),
        Gives<SetDataBreakpointsRequest>("data",
            Message("setDataBreakpoints",
                {{"breakpoints",
                    {{{"dataId", "d"}, {"accessType", "readWrite"}, {"condition", "c"}, {"hitCondition", "h"}},
                        {{"dataId", "e"}}}}}),
            SetDataBreakpointsArguments{{{"d", DataBreakpointAccessType::READ_WRITE, "c", "h"}, {.dataId = "e"}}}),
        Gives<SetInstructionBreakpointsRequest>("instruction",
            Message("setInstructionBreakpoints",
                {{"breakpoints",
                    {{{"instructionReference", "0x10"}, {"offset", -4}, {"condition", "c"}, {"hitCondition", "h"}},
                        {{"instructionReference", "0x20"}}}}}),
            SetInstructionBreakpointsArguments{{{"0x10", -4, "c", "h"}, {.instructionReference = "0x20"}}}),
    });
}

TEST(RequestBreakpointTest, ExceptionBreakpointsConvert)
{
    const json options = {{{"breakMode", "always"}, {"path", {{{"names", {"a", "b"}}, {"negate", true}}}}},
        {{"breakMode", "sometimes"}}};
    // The second filter option holds only filterId, matching its JSON entry, which has no
    // condition.
    SetExceptionBreakpointsArguments full{{"throw", "catch"}, std::vector<ExceptionFilterOptions>{{"throw", "x > 1"}, {.filterId = "catch"}},
        std::vector<ExceptionOptions>{{ExceptionBreakMode::ALWAYS, std::vector<ExceptionPathSegment>{{{"a", "b"}, true}}},
            {.breakMode = ExceptionBreakMode::NEVER}}};
    // An empty object under filters converts to no filters, while a non-empty object is refused in
    // the wrong-value test below.
    RunConvertRows({
        Gives<SetExceptionBreakpointsRequest>("exception one filter",
            Message("setExceptionBreakpoints", {{"filters", {"throw"}}}), SetExceptionBreakpointsArguments{.filters = {"throw"}}),
        Gives<SetExceptionBreakpointsRequest>("exception empty object",
            Message("setExceptionBreakpoints", {{"filters", json::object()}}), SetExceptionBreakpointsArguments{}),
        Gives<SetExceptionBreakpointsRequest>("exception all",
            Message("setExceptionBreakpoints",
                {{"filters", {"throw", "catch"}},
                    {"filterOptions", {{{"filterId", "throw"}, {"condition", "x > 1"}}, {{"filterId", "catch"}}}},
                    {"exceptionOptions", options}}),
            full),
    });
}

// Each row names the converting function, the exact log text and the JSON expected with that text.
// That JSON is the offending entry, or std::nullopt in the rows whose failure is a missing
// top-level member.
TEST(RequestBreakpointTest, MissingContentIsLoggedWithItsOwnValue)
{
    // The function, data and instruction converters all log this same text when their breakpoints
    // list is missing or null.
    const std::string breakpointsText = "not find arguments or breakpoints in json, json is:";
    // Each bad entry carries its own m marker, so a log line counted for one row cannot match
    // another row's entry.
    const json noLine = {{"column", 1}, {"m", "breakpoint-1"}};
    const json noName = {{"condition", "c"}, {"m", "breakpoint-2"}};
    const json noDataId = {{"accessType", "read"}, {"m", "breakpoint-3"}};
    const json noReference = {{"offset", 1}, {"m", "breakpoint-4"}};
    // The nested checksum entry has no algorithm member. The row expects the whole source object,
    // not the nested entry, to be logged under the SetRequestSource text.
    const json failingSource = {{"sources", {{{"checksums", {{{"checksum", "c"}, {"m", "breakpoint-5"}}}}}}}};
    // The no-line row puts a valid breakpoint first, so the row checks that one bad entry fails
    // the whole request instead of being skipped.
    RunFailRows({
        {"setBreakpoints no source", Message("setBreakpoints", {{"breakpoints", json::array()}}),
            "ToSetBreakpointsRequest", "not found arguments or source in json, json is:", std::nullopt},
        {"setBreakpoints no line after a good one",
            Message("setBreakpoints", {{"source", {{"path", "/a.c"}}}, {"breakpoints", {{{"line", 1}}, noLine}}}),
            "ToSetBreakpointsRequest", "not find line in json, json is:", noLine},
        {"setBreakpoints failing source", Message("setBreakpoints", {{"source", failingSource}}),
            "ToSetBreakpointsRequest",
            "SetRequestSource error in ToSetBreakpointsRequest, json[\"arguments\"][\"source\"] is:", failingSource},
        {"function no list", Message("setFunctionBreakpoints", json::object()), "ToSetFunctionBreakpointsRequest",
            breakpointsText, std::nullopt},
        {"function no name", Message("setFunctionBreakpoints", {{"breakpoints", {noName}}}),
            "ToSetFunctionBreakpointsRequest", "not find name in functionBreakpoint json, json is:", noName},
        {"data no list", Message("setDataBreakpoints", {{"breakpoints", nullptr}}), "ToSetDataBreakpointsRequest",
            breakpointsText, std::nullopt},
        {"data no dataId", Message("setDataBreakpoints", {{"breakpoints", {noDataId}}}), "ToSetDataBreakpointsRequest",
            "not find dataId in json, json is:", noDataId},
        {"instruction no list", Message("setInstructionBreakpoints"), "ToSetInstructionBreakpointsRequest",
            breakpointsText, std::nullopt},
        {"instruction no reference", Message("setInstructionBreakpoints", {{"breakpoints", {noReference}}}),
            "ToSetInstructionBreakpointsRequest", "not find instructionReference in instructionBreakpoint json, json is:",
            noReference},
        {"dataBreakpointInfo no name", Message("dataBreakpointInfo", {{"variablesReference", 1}}),
            "ToDataBreakpointInfoRequest", "not find arguments or name in json, json is:", std::nullopt},
        {"exception no filters", Message("setExceptionBreakpoints", json::object()), "ToSetExceptionBreakpointsRequest",
            "not find arguments or filters in json, json is:", std::nullopt},
    });
}

// An exception-option reader logs its own line, and the converter then logs a second, generic one.
// Counting both before and after the conversion shows each appears exactly once for the failing
// message, whatever earlier tests left in the log.
TEST(RequestBreakpointTest, ExceptionOptionFailuresLogTheReaderLineThenTheConverterLine)
{
    const json noFilterId = {{"condition", "c"}, {"m", "breakpoint-6"}};
    const json noBreakMode = {{"path", json::array()}, {"m", "breakpoint-7"}};
    const json noNames = {{"negate", true}, {"m", "breakpoint-8"}};
    // reader is the function expected to log readerText with element. converterText is what
    // ToSetExceptionBreakpointsRequest logs after it.
    struct Case {
        json arguments;
        std::string reader;
        std::string readerText;
        json element;
        std::string converterText;
    };
    // The third case places the bad entry one level deeper, inside path, and the same
    // SetExceptionOptions reader still reports it.
    const Case cases[] = {
        {{{"filters", {"throw"}}, {"filterOptions", {noFilterId}}}, "SetFilter", "not find filterId in json, json is:",
            noFilterId, "filters error!"},
        {{{"filters", {"throw"}}, {"exceptionOptions", {noBreakMode}}}, "SetExceptionOptions",
            "not find breakMode in json, json is:", noBreakMode, "exceptionOptions error!"},
        {{{"filters", {"throw"}}, {"exceptionOptions", {{{"breakMode", "always"}, {"path", {noNames}}}}}},
            "SetExceptionOptions", "not find names in json, json is:", noNames, "exceptionOptions error!"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels any failure with the case's reader text, since the loop gives no
        // other case name.
        SCOPED_TRACE(c.readerText);
        const std::size_t readerLines = CountLogged(c.reader, c.readerText, c.element);
        const std::size_t converterLines = CountLogged("ToSetExceptionBreakpointsRequest", c.converterText);
        const json message = Message("setExceptionBreakpoints", c.arguments);
        ExpectInvalid(Convert(message), message, "an entry lacks a member it requires");
        // Requiring an increase of exactly one, rather than mere presence, also catches a line
        // that is logged twice.
        EXPECT_EQ(CountLogged(c.reader, c.readerText, c.element), readerLines + 1);
        EXPECT_EQ(CountLogged("ToSetExceptionBreakpointsRequest", c.converterText), converterLines + 1);
    }
}

// Each row pairs a command with its converter and the exact header-failure text. The texts vary;
// for example, the setExceptionBreakpoints row expects SetExceptionBreakpointsRequest without To,
// so each text must match what its converter writes.
TEST(RequestBreakpointTest, AFailedHeaderLogsTheBaseInfoText)
{
    RunBaseInfoRows(
        {
            {"setBreakpoints", "ToSetBreakpointsRequest", "SetRequestBaseInfo error in ToSetBreakpointsRequest, json is:"},
            {"setFunctionBreakpoints", "ToSetFunctionBreakpointsRequest",
                "SetRequestBaseInfo error in ToSetFunctionBreakpointsRequest, json is:"},
            {"dataBreakpointInfo", "ToDataBreakpointInfoRequest",
                "SetRequestBaseInfo error in ToDataBreakpointInfoRequest, json is:"},
            {"setDataBreakpoints", "ToSetDataBreakpointsRequest",
                "SetRequestBaseInfo error in ToSetDataBreakpointsRequest, json is:"},
            {"setExceptionBreakpoints", "ToSetExceptionBreakpointsRequest",
                "SetRequestBaseInfo error in SetExceptionBreakpointsRequest, json is:"},
            {"setInstructionBreakpoints", "ToSetInstructionBreakpointsRequest",
                "SetRequestBaseInfo error in ToSetInstructionBreakpointsRequest, json is:"},
        },
        json::object());
}

// Type mismatches are refused rather than coerced, and enum names match case-sensitively:
// accessType ReadWrite is an unknown name, while readWrite converted to READ_WRITE above.
TEST(RequestBreakpointTest, WrongTypesAndUnknownAccessTypesAreRefused)
{
    const json source = {{"path", "/a.c"}};
    // filters is accepted above as an array or an empty object, but a string or a non-empty object
    // gives AT_ERROR, and names must likewise be an array. Function data may be a non-object and
    // fall back to defaults, but inside an object an id given as the text 3 is a type error.
    RunWrongValueRows({
        {"line text", Message("setBreakpoints", {{"source", source}, {"breakpoints", {{{"line", "3"}}}}}), TYPE_ERROR},
        {"lines text", Message("setBreakpoints", {{"source", source}, {"lines", {"3"}}}), TYPE_ERROR},
        {"sourceModified 1", Message("setBreakpoints", {{"source", source}, {"sourceModified", 1}}), TYPE_ERROR},
        {"function id number", Message("setFunctionBreakpoints", {{"breakpoints", {{{"name", "f"}, {"id", 5}}}}}),
            TYPE_ERROR},
        {"data id text",
            Message("setFunctionBreakpoints", {{"breakpoints", {{{"name", "f"}, {"data", {{"id", "3"}}}}}}}),
            TYPE_ERROR},
        {"accessType case",
            Message("setDataBreakpoints", {{"breakpoints", {{{"dataId", "d"}, {"accessType", "ReadWrite"}}}}}),
            UNKNOWN_NAME},
        {"filters text", Message("setExceptionBreakpoints", {{"filters", "throw"}}), AT_ERROR},
        {"filters object", Message("setExceptionBreakpoints", {{"filters", {{"a", "throw"}}}}), AT_ERROR},
        {"filters number", Message("setExceptionBreakpoints", {{"filters", {1}}}), TYPE_ERROR},
        {"names text",
            Message("setExceptionBreakpoints",
                {{"filters", json::array()},
                    {"exceptionOptions", {{{"breakMode", "always"}, {"path", {{{"names", "a"}}}}}}}}),
            AT_ERROR},
        {"breakMode number",
            Message("setExceptionBreakpoints", {{"filters", json::array()}, {"exceptionOptions", {{{"breakMode", 1}}}}}),
            TYPE_ERROR},
        {"offset text",
            Message("setInstructionBreakpoints", {{"breakpoints", {{{"instructionReference", "0x1"}, {"offset", "1"}}}}}),
            TYPE_ERROR},
    });
}

}  // namespace
}  // namespace Dap::Test

// Execution control and time-travel requests.
#include <gtest/gtest.h>

#include "RequestTestSupport.h"

namespace Dap::Test {
namespace {

using namespace Protocol;
using G = SteppingGranularity;

TEST(RequestExecutionTest, BodiesConvertMemberByMember)
{
    // The rows also fix defaults: stepIn without targetId gives -1, and gotoRecordPoint without
    // recordPointId, or without any arguments, gives -1. continueInReverse and stepInReverse
    // ignore granularity, so bogus text or a number there does not fail. recordPoints filters may
    // be one string, an array kept in order, or an object read in key order, so b then a yields
    // exception then step. A recordPointId of true reads as 1.
    RunConvertRows({
        Gives<ContinueRequest>("continue", Message("continue", {{"threadId", 7}}), ContinueArguments{7}),
        Gives<ContinueRequest>("continue 7.9", Message("continue", {{"threadId", 7.9}}), ContinueArguments{7}),
        Gives<PauseRequest>("pause", Message("pause", {{"threadId", -3}}), PauseArguments{-3}),
        Gives<NextRequest>("next", Message("next", {{"threadId", 1}, {"granularity", "instruction"}}),
            NextArguments{1, G::INSTRUCTION}),
        Gives<NextRequest>("next null granularity", Message("next", {{"threadId", 1}, {"granularity", nullptr}}),
            NextArguments{1, std::nullopt}),
        Gives<StepInRequest>("stepIn", Message("stepIn", {{"threadId", 2}}), StepInArguments{2, -1, std::nullopt}),
        Gives<StepInRequest>("stepIn null target", Message("stepIn", {{"threadId", 2}, {"targetId", nullptr}}),
            StepInArguments{2, -1, std::nullopt}),
        Gives<StepInRequest>("stepIn all",
            Message("stepIn", {{"threadId", 2}, {"targetId", 4}, {"granularity", "line"}}),
            StepInArguments{2, 4, G::LINE}),
        Gives<StepOutRequest>("stepOut", Message("stepOut", {{"threadId", 3}, {"granularity", "statement"}}),
            StepOutArguments{3, G::STATEMENT}),
        Gives<ReverseStepOverRequest>("reverseStepOver",
            Message("reverseStepOver", {{"threadId", 4}, {"granularity", "line"}}), ReverseStepOverArguments{4, G::LINE}),
        Gives<ReverseContinueRequest>("reverseContinue", Message("reverseContinue", {{"threadId", 5}}),
            ReverseContinueArguments{5}),
        Gives<ContinueInReverseRequest>("continueInReverse ignores granularity",
            Message("continueInReverse", {{"threadId", 6}, {"granularity", "bogus"}}), ContinueInReverseArguments{6}),
        Gives<StepInReverseRequest>("stepInReverse ignores granularity",
            Message("stepInReverse", {{"threadId", 8}, {"granularity", 5}}), StepInReverseArguments{8}),
        Gives<UndoRequest>("undo false", Message("undo", {{"undoEnable", false}}), UndoArguments{false}),
        Gives<UndoRequest>("undo true", Message("undo", {{"undoEnable", true}}), UndoArguments{true}),
        Gives<SetExecutionPointRequest>("setExecutionPoint empty", Message("setExecutionPoint", json::object()),
            SetExecutionPointArguments{}),
        Gives<SetExecutionPointRequest>("setExecutionPoint all",
            Message("setExecutionPoint", {{"sourcePath", "/a.c"}, {"line", 12.5}, {"instructionReference", "0x10"}}),
            SetExecutionPointArguments{"/a.c", 12, "0x10"}),
        Gives<SetExecutionPointRequest>("setExecutionPoint nulls",
            Message("setExecutionPoint", {{"sourcePath", nullptr}, {"line", nullptr}}), SetExecutionPointArguments{}),
        Gives<RecordPointsRequest>("recordPoints without arguments", Message("recordPoints"), RecordPointsArguments{}),
        Gives<RecordPointsRequest>("recordPoints no filters", Message("recordPoints", json::object()),
            RecordPointsArguments{}),
        Gives<RecordPointsRequest>("recordPoints one text", Message("recordPoints", {{"filters", "breakpoint"}}),
            RecordPointsArguments{{"breakpoint"}}),
        Gives<RecordPointsRequest>("recordPoints object",
            Message("recordPoints", {{"filters", {{"b", "step"}, {"a", "exception"}}}}),
            RecordPointsArguments{{"exception", "step"}}),
        Gives<RecordPointsRequest>("recordPoints array", Message("recordPoints", {{"filters", {"step", "exception"}}}),
            RecordPointsArguments{{"step", "exception"}}),
        Gives<GotoRecordPointRequest>("gotoRecordPoint absent", Message("gotoRecordPoint", json::object()),
            GotoRecordPointArguments{-1}),
        Gives<GotoRecordPointRequest>("gotoRecordPoint no arguments", Message("gotoRecordPoint"),
            GotoRecordPointArguments{-1}),
        Gives<GotoRecordPointRequest>("gotoRecordPoint true", Message("gotoRecordPoint", {{"recordPointId", true}}),
            GotoRecordPointArguments{1}),
        Gives<GotoRecordPointRequest>("gotoRecordPoint 3.7", Message("gotoRecordPoint", {{"recordPointId", 3.7}}),
            GotoRecordPointArguments{3}),
        Gives<GotoRecordPointRequest>("gotoRecordPoint 12", Message("gotoRecordPoint", {{"recordPointId", 12}}),
            GotoRecordPointArguments{12}),
    });
}

// Arguments set explicitly to null, unlike a missing arguments member, still convert and leave
// filters empty.
TEST(RequestExecutionTest, RecordPointsWithNullArgumentsConvertsWithoutFilters)
{
    json message = Message("recordPoints");
    message["arguments"] = nullptr;
    auto request = ConvertTo<RecordPointsRequest>(message);
    // ASSERT stops the test before request is dereferenced if the conversion returns null.
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->arguments.filters.empty());
}

// Missing, null or non-object arguments all count as a missing threadId; the row with arguments 5
// logs the same text as an empty object. setExecutionPoint fails only when there are no arguments
// at all, since an empty object converted to defaults above.
TEST(RequestExecutionTest, MissingRequiredContentIsLoggedWithTheWholeMessage)
{
    const std::string threadText = "not find arguments or threadId in json, json is:";
    RunFailRows({
        {"continue no arguments", Message("continue"), "ToContinueRequest", threadText, std::nullopt},
        {"continue empty", Message("continue", json::object()), "ToContinueRequest", threadText, std::nullopt},
        {"continue null thread", Message("continue", {{"threadId", nullptr}}), "ToContinueRequest", threadText,
            std::nullopt},
        {"continue arguments 5", Message("continue", 5), "ToContinueRequest", threadText, std::nullopt},
        {"pause", Message("pause", json::object()), "ToPauseRequest", threadText, std::nullopt},
        {"next", Message("next", json::object()), "ToNextRequest", threadText, std::nullopt},
        {"stepIn", Message("stepIn", json::object()), "ToStepInRequest", threadText, std::nullopt},
        {"stepOut", Message("stepOut", json::object()), "ToStepOutRequest", threadText, std::nullopt},
        {"reverseStepOver", Message("reverseStepOver"), "ToReverseStepOverRequest", threadText, std::nullopt},
        {"reverseContinue", Message("reverseContinue"), "ToReverseContinueRequest", threadText, std::nullopt},
        {"continueInReverse", Message("continueInReverse"), "ToContinueInReverseRequest", threadText, std::nullopt},
        {"stepInReverse", Message("stepInReverse"), "ToStepInReverseRequest", threadText, std::nullopt},
        {"undo", Message("undo", json::object()), "ToUndoRequest",
            "not find arguments or undoEnable in json, json is:", std::nullopt},
        {"setExecutionPoint", Message("setExecutionPoint"), "ToSetExecutionPointRequest",
            "not find arguments in SetExecutionPointRequest json, json is:", std::nullopt},
    });
}

// Each header-failure text is written out literally because the wording differs between
// converters, and some texts do not name the converter that logs them.
TEST(RequestExecutionTest, AFailedHeaderLogsOnlyTheBaseInfoText)
{
    RunBaseInfoRows(
        {
            {"continue", "ToContinueRequest", "SetRequestBaseInfo error in ToContinueRequest, json is:"},
            {"pause", "ToPauseRequest", "SetRequestBaseInfo error in ToPauseRequest, json is:"},
            {"next", "ToNextRequest", "SetRequestBaseInfo error in ToNextRequest, json is:"},
            {"stepIn", "ToStepInRequest", "SetRequestBaseInfo error in ToStepInRequest, json is:"},
            {"stepOut", "ToStepOutRequest", "SetRequestBaseInfo error in ToStepOutRequest, json is:"},
            {"reverseStepOver", "ToReverseStepOverRequest",
                "SetRequestBaseInfo error in ToReverseStepOverRequest, json is:"},
            {"reverseContinue", "ToReverseContinueRequest",
                "SetRequestBaseInfo error in ToReverseContinueRequest, json is:"},
            {"continueInReverse", "ToContinueInReverseRequest",
                "SetRequestBaseInfo error in ContinueInReverseRequest, json is:"},
            {"stepInReverse", "ToStepInReverseRequest", "SetRequestBaseInfo error in StepInReverseRequest, json is:"},
            {"undo", "ToUndoRequest", "SetRequestBaseInfo error in UndoRequest, json is:"},
            {"setExecutionPoint", "ToSetExecutionPointRequest", "to SetExecutionPointRequest failed in json, json is:"},
            {"recordPoints", "ToRecordPointsRequest", "to StoppedEventRequest failed in json,json is:"},
            {"gotoRecordPoint", "ToGotoRecordPointRequest", "to GotoEventRequest failed in json,json is:"},
        },
        json::object());
    // The missing threadId of the same message is not reported as well.
    json message = Message("continue", json::object(), "base-info-only");
    // Without seq the message fails at the header step, before any argument is read, so the
    // missing threadId never gets logged.
    message.erase("seq");
    EXPECT_EQ(Convert(message), nullptr);
    EXPECT_EQ(CountLogged("ToContinueRequest", "not find arguments or threadId in json, json is:", message), 0u);
}

// Numbers and booleans are not interchangeable here: threadId true and undoEnable 1 are type
// errors. Granularity names match case-sensitively, so Line is unknown while line converts.
TEST(RequestExecutionTest, WrongTypesAndUnknownGranularityAreRefused)
{
    // Each recordPoints filter must be text, and a recordPointId given as text is refused even
    // though the boolean true was read as 1 above.
    RunWrongValueRows({
        {"threadId text", Message("continue", {{"threadId", "7"}}), TYPE_ERROR},
        {"threadId true", Message("continue", {{"threadId", true}}), TYPE_ERROR},
        {"granularity case", Message("next", {{"granularity", "Line"}, {"threadId", 1}}), UNKNOWN_NAME},
        {"granularity number", Message("stepOut", {{"granularity", 1}, {"threadId", 1}}), TYPE_ERROR},
        {"targetId text", Message("stepIn", {{"targetId", "1"}, {"threadId", 1}}), TYPE_ERROR},
        {"undoEnable 1", Message("undo", {{"undoEnable", 1}}), TYPE_ERROR},
        {"line text", Message("setExecutionPoint", {{"line", "3"}}), TYPE_ERROR},
        {"filters number", Message("recordPoints", {{"filters", {1}}}), TYPE_ERROR},
        {"recordPointId text", Message("gotoRecordPoint", {{"recordPointId", "1"}}), TYPE_ERROR},
    });
}

}  // namespace
}  // namespace Dap::Test

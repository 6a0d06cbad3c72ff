// Inspection and memory requests.
#include <gtest/gtest.h>

#include "RequestTestSupport.h"

namespace Dap::Test {
namespace {

using namespace Protocol;

// Builds a ValueFormat with only hex set. Hex(std::nullopt) is the expected value when a format is
// present but gives no usable hex flag.
ValueFormat Hex(std::optional<bool> hex)
{
    ValueFormat format;
    format.hex = hex;
    return format;
}

// Builds the expected StackTraceArguments member by member, so rows can pass std::nullopt for each
// optional part.
StackTraceArguments Trace(int64_t threadId, std::optional<int64_t> startFrame, std::optional<int64_t> levels,
    std::optional<StackFrameFormat> format)
{
    StackTraceArguments arguments;
    arguments.threadId = threadId;
    arguments.startFrame = startFrame;
    arguments.levels = levels;
    arguments.format = format;
    return arguments;
}

TEST(RequestInspectionTest, StackTraceThreadsAndScopesConvert)
{
    // The flags the first row expects: the four booleans from the JSON. parameterNames (sent as
    // null) and hex are not set here, so the row expects them left at their defaults.
    StackFrameFormat someFlags;
    someFlags.parameters = true;
    someFlags.parameterTypes = false;
    someFlags.module = true;
    someFlags.includeAll = false;
    // startFrame 2.5 is expected as 2. A format given as text still yields an empty
    // StackFrameFormat, while a null format yields none at all.
    RunConvertRows({
        Gives<StackTraceRequest>("stackTrace all",
            Message("stackTrace",
                {{"threadId", 1}, {"startFrame", 2.5}, {"levels", 20},
                    {"format",
                        {{"parameters", true}, {"hex", true}, {"parameterTypes", false}, {"parameterNames", nullptr},
                            {"module", true}, {"includeAll", false}}}}),
            Trace(1, 2, 20, someFlags)),
        Gives<StackTraceRequest>("stackTrace text format", Message("stackTrace", {{"threadId", 1}, {"format", "x"}}),
            Trace(1, std::nullopt, std::nullopt, StackFrameFormat{})),
        Gives<StackTraceRequest>("stackTrace null format", Message("stackTrace", {{"threadId", 1}, {"format", nullptr}}),
            Trace(1, std::nullopt, std::nullopt, std::nullopt)),
        Gives<ScopesRequest>("scopes", Message("scopes", {{"frameId", 1000}}), ScopesArguments{1000}),
    });
    // threads reads no arguments, so a missing body, a number and an empty object each still give
    // a request.
    for (const json& arguments : {json(), json(5), json::object()}) {
        EXPECT_NE(ConvertTo<ThreadsRequest>(Message("threads", arguments)), nullptr) << arguments;
    }
}

TEST(RequestInspectionTest, TheThreeVariablesCommandsReadTheSameArguments)
{
    // count 10.9 is expected as 10, so a fractional number is cut to its integer part.
    const json full = {{"variablesReference", 5}, {"filter", "named"}, {"start", 0}, {"count", 10.9},
        {"format", {{"hex", true}}}};
    const VariablesArguments expected{5, VariablesFilter::NAMED, 0, 10, Hex(true)};
    // In sparse, filter "all" leaves filter unset, a null start counts as absent, and count is
    // missing. The empty format object still gives a format, with hex unset.
    const VariablesArguments sparse{6, std::nullopt, std::nullopt, std::nullopt, Hex(std::nullopt)};
    const json sparseJson = {{"variablesReference", 6}, {"filter", "all"}, {"start", nullptr}, {"format", json::object()}};
    // Each of the three commands gets the same full and sparse bodies and must give identical
    // arguments.
    RunConvertRows({
        Gives<VariablesRequest>("variables", Message("variables", full), expected),
        Gives<VariablesExpandRequest>("variablesExpand", Message("variablesExpand", full), expected),
        Gives<PreVariablesRequest>("preVariables", Message("preVariables", full), expected),
        Gives<VariablesRequest>("variables sparse", Message("variables", sparseJson), sparse),
        Gives<VariablesExpandRequest>("variablesExpand sparse", Message("variablesExpand", sparseJson), sparse),
        Gives<PreVariablesRequest>("preVariables sparse", Message("preVariables", sparseJson), sparse),
        Gives<VariablesRequest>("variables minimal", Message("variables", {{"variablesReference", 7}}),
            VariablesArguments{.variablesReference = 7}),
    });
}

// A setVariable value may be empty, as may a debugInConsole command. An unknown evaluate context
// such as "variables" gives no context rather than a refusal.
TEST(RequestInspectionTest, SetVariableEvaluateAndConsoleConvert)
{
    // setVariable and evaluate differ on a text format: setVariable keeps a format with hex unset,
    // while evaluate drops the format entirely. Evaluate also drops an empty format object, yet
    // keeps {"hex": null} as a format with hex unset.
    RunConvertRows({
        Gives<SetVariableRequest>("setVariable text format",
            Message("setVariable", {{"variablesReference", 5}, {"name", "x"}, {"value", "1"}, {"format", "hex"}}),
            SetVariableArguments{5, "x", "1", Hex(std::nullopt)}),
        Gives<SetVariableRequest>("setVariable hex",
            Message("setVariable", {{"variablesReference", 5}, {"name", "x"}, {"value", "1"}, {"format", {{"hex", true}}}}),
            SetVariableArguments{5, "x", "1", Hex(true)}),
        Gives<SetVariableRequest>("setVariable no format",
            Message("setVariable", {{"variablesReference", 5}, {"name", "x"}, {"value", ""}}),
            SetVariableArguments{5, "x", "", std::nullopt}),
        Gives<EvaluateRequest>("evaluate all",
            Message("evaluate", {{"expression", "a"}, {"frameId", 3}, {"context", "hover"}, {"format", {{"hex", false}}}}),
            EvaluateArguments{"a", 3, EvaluateContext::HOVER, Hex(false)}),
        Gives<EvaluateRequest>("evaluate unknown context",
            Message("evaluate", {{"expression", "a"}, {"context", "variables"}, {"format", json::object()}}),
            EvaluateArguments{"a", std::nullopt, std::nullopt, std::nullopt}),
        Gives<EvaluateRequest>("evaluate null hex", Message("evaluate", {{"expression", "a"}, {"format", {{"hex", nullptr}}}}),
            EvaluateArguments{"a", std::nullopt, std::nullopt, Hex(std::nullopt)}),
        Gives<EvaluateRequest>("evaluate format text", Message("evaluate", {{"expression", "a"}, {"format", "hex"}}),
            EvaluateArguments{.expression = "a"}),
        Gives<DebugInConsoleRequest>("debugInConsole empty", Message("debugInConsole", {{"debugCommand", ""}}),
            DebugInConsoleArguments{""}),
        Gives<DebugInConsoleRequest>("debugInConsole", Message("debugInConsole", {{"debugCommand", "bt"}}),
            DebugInConsoleArguments{"bt"}),
    });
}

// Negative offsets are kept as given: instructionOffset -10 and the readMemory offset -2 both
// appear unchanged in the expected arguments.
TEST(RequestInspectionTest, DisassembleAndMemoryConvert)
{
    // Expected values follow each Arguments type's member order, not the JSON key order.
    // Disassemble's order is memoryReference, offset, instructionOffset, instructionCount,
    // resolveSymbols. The writeMemory data is kept as the text sent.
    RunConvertRows({
        Gives<DisassembleRequest>("disassemble all",
            Message("disassemble", {{"memoryReference", "0x1000"}, {"instructionCount", 10}, {"instructionOffset", -10},
                                       {"offset", 4}, {"resolveSymbols", true}}),
            DisassembleArguments{"0x1000", 4, -10, 10, true}),
        Gives<DisassembleRequest>("disassemble required only",
            Message("disassemble", {{"memoryReference", "0x1000"}, {"instructionCount", 1}}),
            DisassembleArguments{"0x1000", std::nullopt, std::nullopt, 1, std::nullopt}),
        Gives<ReadMemoryRequest>("readMemory", Message("readMemory", {{"memoryReference", "0x10"}, {"count", 16}, {"offset", -2}}),
            ReadMemoryArguments{"0x10", -2, 16}),
        Gives<WriteMemoryRequest>("writeMemory",
            Message("writeMemory", {{"memoryReference", "0x10"}, {"data", "AAE="}, {"offset", 1}, {"allowPartial", true}}),
            WriteMemoryArguments{"0x10", 1, true, "AAE="}),
    });
}

// Each row gives a message missing required content, the converter name expected in the log, and
// the log text that comes before the whole message.
TEST(RequestInspectionTest, MissingContentIsLoggedWithTheWholeMessage)
{
    // The three variables commands share this log text, even though their converter names differ.
    const std::string variablesText = "not find arguments or variables in json, json is:";
    // A null frameId counts as missing. preVariables with only start fails for lack of
    // variablesReference. setVariable without value fails, even though an empty value converts
    // above.
    RunFailRows({
        {"stackTrace", Message("stackTrace", json::object()), "ToStackTraceRequest",
            "not find arguments or threadId in json, json is:", std::nullopt},
        {"scopes", Message("scopes", {{"frameId", nullptr}}), "ToScopesRequest",
            "not find arguments or frameId in json, json is:", std::nullopt},
        {"variables", Message("variables"), "ToVariablesRequest", variablesText, std::nullopt},
        {"variablesExpand", Message("variablesExpand", json::object()), "ToVariablesExpandRequest", variablesText,
            std::nullopt},
        {"preVariables", Message("preVariables", {{"start", 1}}), "ToPreVariables", variablesText, std::nullopt},
        {"setVariable no value", Message("setVariable", {{"variablesReference", 1}, {"name", "x"}}),
            "ToSetVariableRequest", "not find necessary arguments in json, json is:", std::nullopt},
        {"setVariable no arguments", Message("setVariable"), "ToSetVariableRequest",
            "not find necessary arguments in json, json is:", std::nullopt},
        {"disassemble no arguments", Message("disassemble"), "ToDisassembleRequest",
            "not find arguments in DisassembleRequest json, json is:", std::nullopt},
        {"disassemble no count", Message("disassemble", {{"memoryReference", "0x1"}}), "ToDisassembleRequest",
            "not find some necessary arguments in DisassembleRequest json, json is:", std::nullopt},
        {"evaluate no arguments", Message("evaluate"), "ToEvaluateRequest",
            "not find arguments in EvaluateRequest json, json is:", std::nullopt},
        {"evaluate no expression", Message("evaluate", {{"frameId", 1}}), "ToEvaluateRequest",
            "not find some necessary arguments in EvaluateRequest json, json is:", std::nullopt},
        {"debugInConsole no arguments", Message("debugInConsole"), "ToDebugInConsoleRequest",
            "not find arguments in DebugInConsoleRequest json, json is:", std::nullopt},
        {"debugInConsole no command", Message("debugInConsole", json::object()), "ToDebugInConsoleRequest",
            "not find some necessary arguments in DebugInConsoleRequest json, json is:", std::nullopt},
        {"readMemory no arguments", Message("readMemory"), "ToReadMemoryRequest",
            "not find arguments in ReadMemoryRequest json, json is:", std::nullopt},
        {"readMemory no count", Message("readMemory", {{"memoryReference", "0x1"}}), "ToReadMemoryRequest",
            "not find some necessary arguments in ReadMemoryRequest json, json is:", std::nullopt},
        {"writeMemory no arguments", Message("writeMemory"), "ToWriteMemoryRequest",
            "not find arguments in WriteMemoryRequest json, json is:", std::nullopt},
        {"writeMemory no data", Message("writeMemory", {{"memoryReference", "0x1"}}), "ToWriteMemoryRequest",
            "not find some necessary arguments in WriteMemoryRequest json, json is:", std::nullopt},
    });
}

// Each row names a command, the converter it reaches, and the text logged when reading the message
// fails. The texts do not follow the command names ("expand variables" for variablesExpand), so
// each is spelled out.
TEST(RequestInspectionTest, AFailedHeaderLogsTheBaseInfoText)
{
    RunBaseInfoRows(
        {
            {"stackTrace", "ToStackTraceRequest", "to stackTrace request failed in json, json is:"},
            {"threads", "ToThreadsRequest", "to threads request failed in json, json is:"},
            {"scopes", "ToScopesRequest", "to scopes request failed in json, json is:"},
            {"variables", "ToVariablesRequest", "to variables request failed in json, json is:"},
            {"variablesExpand", "ToVariablesExpandRequest", "to expand variables request failed in json, json is:"},
            {"preVariables", "ToPreVariables", "to pre variables request failed in json, json is:"},
            {"setVariable", "ToSetVariableRequest", "to setVariable request failed in json, json is:"},
            {"disassemble", "ToDisassembleRequest", "to DisassembleRequest failed in json, json is:"},
            {"evaluate", "ToEvaluateRequest", "to EvaluateRequest failed in json, json is:"},
            {"debugInConsole", "ToDebugInConsoleRequest", "to DebugInConsoleRequest failed in json, json is:"},
            {"readMemory", "ToReadMemoryRequest", "to ReadMemoryRequest failed in json, json is:"},
            {"writeMemory", "ToWriteMemoryRequest", "to WriteMemoryRequest failed in json, json is:"},
        },
        json::object());
}

// Values of the wrong JSON type are refused with TYPE_ERROR rather than converted. This covers
// numbers sent as text, the integer 1 for a boolean, and a null context, unlike the null format
// that stackTrace accepts.
TEST(RequestInspectionTest, WrongTypesAreRefused)
{
    // A number for a boolean format flag is refused, though a fractional number for startFrame or
    // count is accepted and cut to an integer in the conversion tests.
    RunWrongValueRows({
        {"levels text", Message("stackTrace", {{"threadId", 1}, {"levels", "20"}}), TYPE_ERROR},
        {"format flag number", Message("stackTrace", {{"threadId", 1}, {"format", {{"line", 1}}}}), TYPE_ERROR},
        {"filter number", Message("variables", {{"variablesReference", 1}, {"filter", 1}}), TYPE_ERROR},
        {"variablesReference text", Message("variables", {{"variablesReference", "1"}}), TYPE_ERROR},
        {"hex text", Message("setVariable", {{"variablesReference", 1}, {"name", "x"}, {"value", "1"},
                                                {"format", {{"hex", "yes"}}}}),
            TYPE_ERROR},
        {"expression object", Message("evaluate", {{"expression", json::object()}}), TYPE_ERROR},
        {"context null", Message("evaluate", {{"expression", "a"}, {"context", nullptr}}), TYPE_ERROR},
        {"count text", Message("readMemory", {{"memoryReference", "0x1"}, {"count", "16"}}), TYPE_ERROR},
        {"data number", Message("writeMemory", {{"memoryReference", "0x1"}, {"data", 5}}), TYPE_ERROR},
        {"resolveSymbols 1", Message("disassemble", {{"memoryReference", "0x1"}, {"instructionCount", 1},
                                                        {"resolveSymbols", 1}}),
            TYPE_ERROR},
    });
}

}  // namespace
}  // namespace Dap::Test

/*
 * Checks the protocol vocabulary. The string constants must hold their wire names, and each
 * NameTable must map the values 0 to n-1 to their texts in both directions with exact,
 * case-sensitive lookup. Values outside a table give nullopt from NameOf or std::out_of_range from
 * At. TableRow hides each enumeration type behind std::function wrappers built by Table, so all
 * tables run through one loop. A last case shows how a table settles duplicate values and texts.
 */
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/EnumNames.h"
#include "protocol/ProtocolConstants.h"

namespace Dap::Protocol {
namespace {

// Holds a reference to the constant itself, so each check reads the real object rather than a
// copy.
struct ConstantRow {
    const std::string& constant;
    const char* text;
};

TEST(VocabularyTest, ConstantsHoldTheirProtocolNames)
{
    const std::vector<ConstantRow> rows = {
        {TYPE_REQUEST, "request"}, {TYPE_RESPONSE, "response"}, {TYPE_EVENT, "event"},

        {EVENT_INITIALIZED, "initialized"}, {EVENT_STOPPED, "stopped"}, {EVENT_CONTINUED, "continued"},
        {EVENT_EXITED, "exited"}, {EVENT_TERMINATED, "terminated"}, {EVENT_CAPABILITIES, "capabilities"},
        {EVENT_OUTPUT, "output"}, {EVENT_BREAKPOINT, "breakpoint"}, {EVENT_THREAD, "thread"},
        {EVENT_MODULE, "module"}, {EVENT_LOADED_SOURCE, "loadedSource"}, {EVENT_PROCESS, "process"},
        {EVENT_PROGRESS_START, "progressStart"}, {EVENT_PROGRESS_UPDATE, "progressUpdate"},
        {EVENT_PROGRESS_END, "progressEnd"}, {EVENT_INVALIDATED, "invalidated"}, {EVENT_UNDO, "undo"},

        {COMMAND_INITIALIZE, "initialize"}, {COMMAND_CANCEL, "cancel"}, {COMMAND_LAUNCH, "launch"},
        {COMMAND_ATTACH, "attach"}, {COMMAND_TERMINATE, "terminate"},
        {COMMAND_CONFIGURATION_DONE, "configurationDone"}, {COMMAND_RESTART, "restart"},
        {COMMAND_DISCONNECT, "disconnect"}, {COMMAND_BREAKPOINT_LOCATIONS, "breakpointLocations"},
        {COMMAND_BREAKPOINTS, "breakpoints"}, {COMMAND_SET_BREAKPOINTS, "setBreakpoints"},
        {COMMAND_SET_FUNCTION_BREAKPOINTS, "setFunctionBreakpoints"},
        {COMMAND_SET_INSTRUCTION_BREAKPOINTS, "setInstructionBreakpoints"},
        {COMMAND_DATA_BREAKPOINT_INFO, "dataBreakpointInfo"},
        {COMMAND_SET_EXCEPTION_BREAKPOINTS, "setExceptionBreakpoints"},
        {COMMAND_SET_DATA_BREAKPOINTS, "setDataBreakpoints"}, {COMMAND_CONTINUE, "continue"},
        {COMMAND_NEXT, "next"}, {COMMAND_VARIABLES, "variables"}, {COMMAND_VARIABLES_EXPAND, "variablesExpand"},
        {COMMAND_PRE_VARIABLES, "preVariables"}, {COMMAND_STEP_IN, "stepIn"}, {COMMAND_STEP_OUT, "stepOut"},
        {COMMAND_STEP_BACK, "stepBack"}, {COMMAND_REVERSE_CONTINUE, "reverseContinue"},
        {COMMAND_RESTART_FRAME, "restartFrame"}, {COMMAND_GOTO, "goto"}, {COMMAND_PAUSE, "pause"},
        {COMMAND_STACK_TRACE, "stackTrace"}, {COMMAND_SCOPES, "scopes"}, {COMMAND_SET_VARIABLE, "setVariable"},
        {COMMAND_SOURCE, "source"}, {COMMAND_THREADS, "threads"}, {COMMAND_TERMINATE_THREADS, "terminateThreads"},
        {COMMAND_MODULES, "modules"}, {COMMAND_LOADED_SOURCES, "loadedSources"}, {COMMAND_EVALUATE, "evaluate"},
        {COMMAND_SET_EXPRESSION, "setExpression"}, {COMMAND_STEP_IN_TARGETS, "stepInTargets"},
        {COMMAND_GOTO_TARGETS, "gotoTargets"}, {COMMAND_COMPLETIONS, "completions"},
        {COMMAND_EXCEPTION_INFO, "exceptionInfo"}, {COMMAND_READ_MEMORY, "readMemory"},
        {COMMAND_WRITE_MEMORY, "writeMemory"}, {COMMAND_DISASSEMBLE, "disassemble"},
        {COMMAND_RUN_IN_TERMINAL, "runInTerminal"}, {COMMAND_DEBUG_IN_CONSOLE, "debugInConsole"},
        {COMMAND_REVERSE_STEP_OVER, "reverseStepOver"}, {COMMAND_UNDO, "undo"},
        {COMMAND_SET_EXECUTION_POINT, "setExecutionPoint"}, {COMMAND_GOTO_RECORD_POINT, "gotoRecordPoint"},
        {COMMAND_RECORD_POINTS, "recordPoints"}, {COMMAND_CONTINUE_IN_REVERSE, "continueInReverse"},
        {COMMAND_STEP_IN_REVERSE, "stepInReverse"},
    };
    // 3 message types, 17 events and 54 commands; the count fails if a row is dropped from the
    // list.
    ASSERT_EQ(rows.size(), 3u + 17u + 54u);
    for (const ConstantRow& row : rows) {
        EXPECT_EQ(row.constant, row.text);
    }
    // Same text, two constants with separate uses.
    EXPECT_NE(&EVENT_UNDO, &COMMAND_UNDO);
    EXPECT_EQ(EVENT_UNDO, COMMAND_UNDO);
    // The exception-breakpoint filters must be exactly these two, in this order.
    EXPECT_EQ(EXCEPTION_BREAKPOINT_FILTERS, (std::vector<std::string>{"catch", "throw"}));
}

// One table seen without its enumeration type, so that all 24 share one loop.
struct TableRow {
    // Shown in the failure trace by SCOPED_TRACE so a failing check names its table.
    const char* label;
    // Bound to the table's own map, which is also passed to NameToEnum.
    const std::map<int, std::string>& entries;
    std::vector<std::string> texts;  // the text of value 0, 1, 2, ...
    std::function<std::optional<std::string>(int)> nameOf;
    std::function<std::optional<int>(const std::string&)> valueOf;
    std::function<const std::string&(int)> at;
};

// The lambdas capture the table by reference and cast between int and Enum, so values outside the
// enumerators reach the table unchanged. ValueOf's result is cast back to int, and an empty result
// stays nullopt.
template <typename Enum>
TableRow Table(const char* label, const NameTable<Enum>& table, std::vector<std::string> texts)
{
    return {label, table.Entries(), std::move(texts),
        [&table](int value) { return table.NameOf(static_cast<Enum>(value)); },
        [&table](const std::string& name) -> std::optional<int> {
            std::optional<Enum> value = table.ValueOf(name);
            return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
        },
        [&table](int value) -> const std::string& { return table.At(static_cast<Enum>(value)); }};
}

// TABLE(PathFormat, "path", "uri") expands to Table("PathFormat", PathFormatNames, {"path",
// "uri"}).
#define TABLE(name, ...) Table(#name, name##Names, {__VA_ARGS__})

// Needs a non-empty text because it indexes text[0]. The cast to unsigned char keeps std::isupper
// defined for bytes above 127. For example, "readOnly" becomes "ReadOnly" and "MD5" becomes "mD5".
std::string FlipFirstLetterCase(std::string text)
{
    text[0] = std::isupper(static_cast<unsigned char>(text[0])) ? std::tolower(text[0]) : std::toupper(text[0]);
    return text;
}

TEST(VocabularyTest, EveryNameTableWritesAndReadsEachValueByItsText)
{
    const std::vector<TableRow> tables = {
        TABLE(MessageType, "request", "response", "event"),
        TABLE(StoppedReason, "step", "breakpoint", "exception", "pause", "entry", "goto", "function breakpoint",
            "data breakpoint", "instruction breakpoint", "unknown"),
        TABLE(ColumnDescriptorType, "string", "number", "boolean", "unixTimestampUTC"),
        TABLE(ChecksumAlgorithm, "MD5", "SHA1", "SHA256", "timestamp"),
        TABLE(PathFormat, "path", "uri"),
        TABLE(AttachStep, "connectDbgServer", "attachTarget", "allSteps"),
        TABLE(SourcePresentationHint, "normal", "emphasize", "deemphasize"),
        TABLE(EventReason, "changed", "new", "removed"),
        TABLE(SteppingGranularity, "statement", "line", "instruction"),
        TABLE(VariablesFilter, "indexed", "named"),
        TABLE(VariableKind, "property", "method", "class", "data", "event", "baseClass", "innerClass", "interface",
            "mostDerivedClass", "virtual", "dataBreakpoint"),
        TABLE(VariableVisibility, "public", "private", "protected", "internal", "final"),
        TABLE(VariableAttribute, "static", "constant", "readOnly", "rawString", "hasObjectId", "canHaveObjectId",
            "hasSideEffects"),
        TABLE(OutputCategory, "console", "stdout", "stderr", "telemetry"),
        TABLE(OutputGroup, "start", "startCollapsed", "end"),
        TABLE(ProcessStartMethod, "launch", "attach", "attachForSuspendedLaunch"),
        TABLE(InvalidatedArea, "all", "stacks", "threads", "variables"),
        TABLE(EvaluateContext, "watch", "repl", "hover", "clipboard"),
        TABLE(StackFramePresentationHint, "normal", "label", "subtle"),
        TABLE(RunInTerminalKind, "integrated", "external"),
        TABLE(DataBreakpointAccessType, "read", "write", "readWrite"),
        TABLE(ExceptionBreakMode, "never", "always", "unhandled", "userUnhandled"),
        TABLE(UndoReason, "reverseStepOver", "reverseContinue", "continueInReverse", "stepInReverse", "next",
            "continue", "gotoRecordPoint", "unknown"),
        TABLE(TransportType, "none", "ssh", "telnet"),
    };
    ASSERT_EQ(tables.size(), 24u);
    for (const TableRow& table : tables) {
        SCOPED_TRACE(table.label);
        const int size = static_cast<int>(table.texts.size());
        // The sizes must match before texts[value] is indexed inside the loop.
        ASSERT_EQ(table.entries.size(), table.texts.size());
        int value = 0;
        for (const auto& [key, text] : table.entries) {  // walked in ascending value order
            // Keys must run 0, 1, 2, … with no gaps, since value only ever steps by one.
            EXPECT_EQ(key, value);
            EXPECT_EQ(text, table.texts[value]);
            EXPECT_EQ(table.nameOf(value), text);
            EXPECT_EQ(table.at(value), text);
            EXPECT_EQ(table.valueOf(text), value);
            EXPECT_EQ(NameToEnum(table.entries, text), value);
            // Lookup by text is case-sensitive: "MD5" is found, "mD5" is not.
            EXPECT_EQ(table.valueOf(FlipFirstLetterCase(text)), std::nullopt);
            // A trailing space also fails, so names are never trimmed.
            EXPECT_EQ(table.valueOf(text + " "), std::nullopt);
            ++value;
        }
        EXPECT_EQ(table.valueOf(""), std::nullopt);
        // -1 and size lie just outside 0 to size-1. NameOf gives nullopt for them, while At
        // throws.
        for (int missing : {-1, size}) {
            EXPECT_EQ(table.nameOf(missing), std::nullopt);
            EXPECT_THROW(table.at(missing), std::out_of_range);
        }
    }
}

TEST(VocabularyTest, LookupsOfMissingValuesAndNames)
{
    EXPECT_EQ(SteppingGranularityNames.ValueOf("line"), SteppingGranularity::LINE);
    EXPECT_EQ(StoppedReasonNames.ValueOf("function breakpoint"), StoppedReason::FUNCTION_BREAKPOINT);
    // The table text has a space; the camel-case spelling is not accepted.
    EXPECT_EQ(StoppedReasonNames.ValueOf("functionBreakpoint"), std::nullopt);

    EXPECT_EQ(EnumToName(EventReason::NEW), "new");
    // EventReason has three texts (0 to 2), so 3 is one past the end and -1 is below it.
    EXPECT_EQ(EnumToName(static_cast<EventReason>(3)), std::nullopt);
    EXPECT_EQ(EnumToName(static_cast<EventReason>(-1)), std::nullopt);

    try {
        StoppedReasonNames.At(static_cast<StoppedReason>(10));
        FAIL() << "expected std::out_of_range";
    } catch (const std::out_of_range& error) {
        // At lets the standard map's exception through, and this is the text std::map::at gives in
        // the library these tests build with.
        EXPECT_STREQ(error.what(), "map::at");
    }
}

// A local enumeration used to build a table with repeated values and texts.
enum class Letter : int32_t { A = 0, B = 1, C = 2 };

TEST(VocabularyTest, TableKeepsFirstTextPerValueAndFindsLowestValuePerText)
{
    // B is listed twice, and "same" is given to both C and B. The first text per value is kept, so
    // B stays "same" and "other" is dropped. ValueOf("same") gives B, the lower value, even though
    // C is listed first. Entries run in ascending value order, so begin() is A.
    const NameTable<Letter> table{{Letter::C, "same"}, {Letter::B, "same"}, {Letter::B, "other"}, {Letter::A, "a"}};

    EXPECT_EQ(table.NameOf(Letter::B), "same");
    EXPECT_EQ(table.ValueOf("same"), Letter::B);
    EXPECT_EQ(table.ValueOf("other"), std::nullopt);
    EXPECT_EQ(table.Entries().begin()->second, "a");
}

}  // namespace
}  // namespace Dap::Protocol

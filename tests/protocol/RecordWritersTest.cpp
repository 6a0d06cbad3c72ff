/*
 * Golden tests for the record writers: Capabilities, Source, VariablePresentationHint, Message and
 * Module to JSON. Each RecordRow wraps one writer with a value-initialised record and a fill
 * lambda, and the test compares the writer's engaged result with the parsed expected text. The
 * rows pin which keys are always written, which appear only when present, when a record collapses
 * to null, and how Nameless enum values are dropped. Two plain tests pin the exceptions thrown for
 * values that must have a text, and for adapterData that is not JSON.
 */
#include <any>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "protocol/RecordWriters.h"
#include "protocol/WriterRowValues.h"

namespace Dap::Protocol {
namespace {

using Test::Nameless;
using Test::PathOnly;
using Json = nlohmann::json;

struct RecordRow {
    std::string label;
    std::function<std::optional<Json>()> write;
    // JSON text parsed before the comparison. It is "null" for records that the writer turns into
    // JSON null.
    const char* expected;
};

// Record is deduced from the function pointer, so Write(CapabilitiesToJson) needs no template
// argument when there is no fill. std::type_identity_t keeps the lambda out of deduction.
template <typename Record>
std::function<std::optional<Json>()> Write(std::optional<Json> (*writer)(const Record&),
    std::type_identity_t<std::function<void(Record&)>> fill = [](Record&) {})
{
    return [writer, fill] {
        // The empty braces value-initialise the record, so scalar members with no initialiser
        // start at zero. The ValueInitialised rows rely on this.
        Record record{};
        fill(record);
        return writer(record);
    };
}

// These four lists are written even when empty. Every Capabilities row starts from them.
const char* const FOUR_LISTS = R"({"exceptionBreakpointFilters": [], "additionalModuleColumns": [],
    "supportedChecksumAlgorithms": [], "supportedTimeTravelRecordPointTypes": []})";

std::vector<RecordRow> RecordRows()
{
    return {
        {"CapabilitiesValueInitialisedHasOnlyTheFourLists", Write(CapabilitiesToJson), FOUR_LISTS},
        {"CapabilitiesPresentFalseFlagIsWritten",
            Write<Capabilities>(CapabilitiesToJson, [](Capabilities& c) { c.supportsStepBack = false; }),
            R"({"exceptionBreakpointFilters": [], "additionalModuleColumns": [], "supportedChecksumAlgorithms": [],
                "supportedTimeTravelRecordPointTypes": [], "supportsStepBack": false})"},
        {"CapabilitiesEveryFlagUnderItsOwnKey", Write<Capabilities>(CapabilitiesToJson,
                                                    [](Capabilities& c) {
                                                        // The flags alternate true and false, so two keys
                                                        // swapped in the writer would show as a mismatch.
                                                        // Every present false flag is still written.
                                                        c.supportsConfigurationDoneRequest = true;
                                                        c.supportsFunctionBreakpoints = false;
                                                        c.supportsConditionalBreakpoints = true;
                                                        c.supportsHitConditionalBreakpoints = false;
                                                        c.supportsEvaluateForHovers = true;
                                                        c.supportsStepBack = false;
                                                        c.supportsSetVariable = true;
                                                        c.supportsRestartFrame = false;
                                                        c.supportsGotoTargetsRequest = true;
                                                        c.supportsStepInTargetsRequest = false;
                                                        c.supportsCompletionsRequest = true;
                                                        c.supportsModulesRequest = false;
                                                        c.supportsRestartRequest = true;
                                                        c.supportsExceptionOptions = false;
                                                        c.supportsValueFormattingOptions = true;
                                                        c.supportsExceptionInfoRequest = false;
                                                        c.supportTerminateDebuggee = true;
                                                        c.supportsDelayedStackTraceLoading = false;
                                                        c.supportsLoadedSourcesRequest = true;
                                                        c.supportsLogPoints = false;
                                                        c.supportsTerminateThreadsRequest = true;
                                                        c.supportsSetExpression = false;
                                                        c.supportsTerminateRequest = true;
                                                        c.supportsDataBreakpoints = false;
                                                        c.supportsReadMemoryRequest = true;
                                                        c.supportsWriteMemoryRequest = false;
                                                        c.supportsDisassembleRequest = true;
                                                        c.supportsCancelRequest = false;
                                                        c.supportsBreakpointLocationsRequest = true;
                                                        c.supportsClipboardContext = false;
                                                        c.supportsSteppingGranularity = true;
                                                        c.supportsInstructionBreakpoints = false;
                                                        c.supportsExceptionFilterOptions = true;
                                                        c.supportsTimeTravelDebugging = false;
                                                        c.supportsSetExecutionPoint = true;
                                                    }),
            R"({"exceptionBreakpointFilters": [], "additionalModuleColumns": [], "supportedChecksumAlgorithms": [],
                "supportedTimeTravelRecordPointTypes": [],
                "supportsConfigurationDoneRequest": true, "supportsFunctionBreakpoints": false,
                "supportsConditionalBreakpoints": true, "supportsHitConditionalBreakpoints": false,
                "supportsEvaluateForHovers": true, "supportsStepBack": false, "supportsSetVariable": true,
                "supportsRestartFrame": false, "supportsGotoTargetsRequest": true,
                "supportsStepInTargetsRequest": false, "supportsCompletionsRequest": true,
                "supportsModulesRequest": false, "supportsRestartRequest": true, "supportsExceptionOptions": false,
                "supportsValueFormattingOptions": true, "supportsExceptionInfoRequest": false,
                "supportTerminateDebuggee": true, "supportsDelayedStackTraceLoading": false,
                "supportsLoadedSourcesRequest": true, "supportsLogPoints": false,
                "supportsTerminateThreadsRequest": true, "supportsSetExpression": false,
                "supportsTerminateRequest": true, "supportsDataBreakpoints": false,
                "supportsReadMemoryRequest": true, "supportsWriteMemoryRequest": false,
                "supportsDisassembleRequest": true, "supportsCancelRequest": false,
                "supportsBreakpointLocationsRequest": true, "supportsClipboardContext": false,
                "supportsSteppingGranularity": true, "supportsInstructionBreakpoints": false,
                "supportsExceptionFilterOptions": true, "supportsTimeTravelDebugging": false,
                "supportsSetExecutionPoint": true})"},
        {"CapabilitiesListsWithTheirElements", Write<Capabilities>(CapabilitiesToJson,
                                                   [](Capabilities& c) {
                                                       // Each element lists filter, label, default, then
                                                       // supportsCondition. The {} in the first leaves both
                                                       // optionals out of its object.
                                                       c.exceptionBreakpointFilters = {{"catch", "Catch", {}, {}},
                                                           {"throw", "Throw", false, true}};
                                                       // An engaged empty list is written as [], while the
                                                       // unset optional lists stay absent.
                                                       c.completionTriggerCharacters = std::vector<std::string>{};
                                                       c.additionalModuleColumns = {
                                                           {"size", "Size", "{0} B", ColumnDescriptorType::NUMBER, 10},
                                                           {"odd", "Odd", {}, Nameless<ColumnDescriptorType>(), {}}};
                                                       c.supportedChecksumAlgorithms = {
                                                           ChecksumAlgorithm::MD5, ChecksumAlgorithm::TIMESTAMP};
                                                       c.supportedTimeTravelRecordPointTypes = {{"breakpoint"}};
                                                   }),
            R"({"exceptionBreakpointFilters": [{"filter": "catch", "label": "Catch"},
                    {"filter": "throw", "label": "Throw", "default": false, "supportsCondition": true}],
                "completionTriggerCharacters": [],
                "additionalModuleColumns": [
                    {"attributeName": "size", "label": "Size", "format": "{0} B", "type": "number", "width": 10},
                    {"attributeName": "odd", "label": "Odd"}],
                "supportedChecksumAlgorithms": ["MD5", "timestamp"],
                "supportedTimeTravelRecordPointTypes": ["breakpoint"]})"},

        {"SourceValueInitialisedIsNull", Write(SourceToJson), "null"},
        {"SourceWithEmptySourcesListOnly",
            Write<Source>(SourceToJson, [](Source& s) { s.sources = std::vector<Source>{}; }),
            R"({"sources": []})"},
        {"SourceNestedEmptySourceIsNull",
            Write<Source>(SourceToJson, [](Source& s) { s.sources = {{PathOnly("/a.c"), Source{}}}; }),
            R"({"sources": [{"path": "/a.c"}, null]})"},
        {"SourceEveryMember", Write<Source>(SourceToJson,
                                  [](Source& s) {
                                      // An all-default Source is written as null, both alone and
                                      // inside a sources list. An engaged empty sources list alone
                                      // is enough to make it an object.
                                      s.name = "a.c";
                                      s.path = "/src/a.c";
                                      s.sourceReference = 1001;
                                      s.presentationHint = SourcePresentationHint::EMPHASIZE;
                                      s.origin = "disassembly";
                                      // adapterData holds a Json inside std::any.
                                      // AdapterDataThatIsNotJsonThrowsBadAnyCast shows that any
                                      // other contained type throws.
                                      s.adapterData = Json{{"k", {1, 2}}};
                                      // The outer braces fill the optional and the next pair the
                                      // list, whose one element is written as {"algorithm":
                                      // "SHA256", "checksum": "ff"}.
                                      s.checksums = {{{ChecksumAlgorithm::SHA256, "ff"}}};
                                  }),
            R"({"name": "a.c", "path": "/src/a.c", "sourceReference": 1001, "presentationHint": "emphasize",
                "origin": "disassembly", "adapterData": {"k": [1, 2]},
                "checksums": [{"algorithm": "SHA256", "checksum": "ff"}]})"},

        {"HintNothingPresentIsNull", Write(PresentationHintToJson), "null"},
        {"HintNamelessAttributeBeforeNamedLeavesNull",
            Write<VariablePresentationHint>(PresentationHintToJson,
                [](VariablePresentationHint& h) {
                    // A Nameless attribute placed before a named one is written as null in its
                    // place, as this row expects.
                    h.attributes = {{Nameless<VariableAttribute>(), VariableAttribute::READ_ONLY}};
                }),
            R"({"attributes": [null, "readOnly"]})"},
        {"HintNamelessAttributeAfterNamedIsDropped",
            Write<VariablePresentationHint>(PresentationHintToJson,
                [](VariablePresentationHint& h) {
                    // A Nameless attribute after the named one is dropped, leaving a one-element
                    // list.
                    h.attributes = {{VariableAttribute::READ_ONLY, Nameless<VariableAttribute>()}};
                }),
            R"({"attributes": ["readOnly"]})"},
        {"HintOnlyNamelessValuesIsNull", Write<VariablePresentationHint>(PresentationHintToJson,
                                             [](VariablePresentationHint& h) {
                                                 // With every member Nameless the whole hint is
                                                 // written as null, as in the row with nothing
                                                 // present.
                                                 h.kind = Nameless<VariableKind>();
                                                 h.attributes = {{Nameless<VariableAttribute>()}};
                                                 h.visibility = Nameless<VariableVisibility>();
                                             }),
            "null"},
        {"HintEveryMember", Write<VariablePresentationHint>(PresentationHintToJson,
                                [](VariablePresentationHint& h) {
                                    h.kind = VariableKind::BASE_CLASS;
                                    h.attributes = {{VariableAttribute::STATIC, VariableAttribute::RAW_STRING}};
                                    h.visibility = VariableVisibility::PROTECTED;
                                }),
            R"({"kind": "baseClass", "attributes": ["static", "rawString"], "visibility": "protected"})"},

        {"MessageWithVariablesPair", Write<Message>(MessageToJson,
                                         [](Message& m) {
                                             // The variables pairs are written as one JSON object
                                             // keyed by name.
                                             m.id = 7;
                                             m.format = "cannot open {file}";
                                             m.variables = {{"file", "a.c"}};
                                         }),
            R"({"id": 7, "format": "cannot open {file}", "variables": {"file": "a.c"}})"},
        {"MessageValueInitialisedIsAnObject", Write(MessageToJson), R"({"id": 0, "format": ""})"},
        {"MessageEveryMember", Write<Message>(MessageToJson,
                                   [](Message& m) {
                                       // MessageValueInitialisedIsAnObject shows that id and
                                       // format are always written, so a Message, unlike a Source,
                                       // never collapses to null.
                                       m.id = 1;
                                       m.format = "f";
                                       m.sendTelemetry = false;
                                       m.showUser = true;
                                       m.url = "https://example.org";
                                       m.urlLabel = "more";
                                   }),
            R"({"id": 1, "format": "f", "sendTelemetry": false, "showUser": true, "url": "https://example.org",
                "urlLabel": "more"})"},

        {"ModuleIdAndNameOnly", Write<Module>(ModuleToJson,
                                    [](Module& m) {
                                        // Only id and name are always written, and the optional
                                        // members are absent.
                                        m.id = 3;
                                        m.name = "libc.so";
                                    }),
            R"({"id": 3, "name": "libc.so"})"},
        {"ModuleEveryMember", Write<Module>(ModuleToJson,
                                  [](Module& m) {
                                      // A negative id is written as a signed number, -1.
                                      m.id = -1;
                                      m.name = "a.out";
                                      m.path = "/bin/a.out";
                                      m.isOptimized = false;
                                      m.isUserCode = true;
                                      m.version = "1.0";
                                      m.symbolStatus = "loaded";
                                      m.symbolFilePath = "/bin/a.debug";
                                      m.dateTimeStamp = "2024";
                                      m.addressRange = "0x1000-0x2000";
                                  }),
            R"({"id": -1, "name": "a.out", "path": "/bin/a.out", "isOptimized": false, "isUserCode": true,
                "version": "1.0", "symbolStatus": "loaded", "symbolFilePath": "/bin/a.debug",
                "dateTimeStamp": "2024", "addressRange": "0x1000-0x2000"})"},
    };
}

// No SetUp is needed: the record writers are called directly, without the event manager.
class RecordWriterGolden : public testing::TestWithParam<RecordRow> {};

TEST_P(RecordWriterGolden, WritesExpectedJson)
{
    std::optional<Json> written = GetParam().write();
    // ASSERT stops the row here, so the dereference below never runs on a disengaged result.
    ASSERT_TRUE(written.has_value()) << "every record writer yields a value";
    EXPECT_EQ(*written, Json::parse(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(RecordWriters, RecordWriterGolden, testing::ValuesIn(RecordRows()),
    [](const testing::TestParamInfo<RecordRow>& info) { return info.param.label; });

TEST(RecordWritersTest, NamelessValuesThatMustHaveATextThrow)
{
    // A presentation hint whose enum has no text cannot be written, and the writer throws
    // std::bad_optional_access instead of leaving the key out.
    Source badHint;
    badHint.presentationHint = Nameless<SourcePresentationHint>();
    EXPECT_THROW(SourceToJson(badHint), std::bad_optional_access);

    Source badChecksum;
    // The same holds for a checksum algorithm with no text.
    badChecksum.checksums = {{{Nameless<ChecksumAlgorithm>(), "ff"}}};
    EXPECT_THROW(SourceToJson(badChecksum), std::bad_optional_access);

    Source nestedBad;
    // The error comes up through the nested sources list as well.
    nestedBad.sources = {{badHint}};
    EXPECT_THROW(SourceToJson(nestedBad), std::bad_optional_access);

    Capabilities capabilities;
    // Capabilities throws too when its checksum algorithm list holds a value with no text.
    capabilities.supportedChecksumAlgorithms = {{Nameless<ChecksumAlgorithm>()}};
    EXPECT_THROW(CapabilitiesToJson(capabilities), std::bad_optional_access);
}

TEST(RecordWritersTest, AdapterDataThatIsNotJsonThrowsBadAnyCast)
{
    Source source;
    source.adapterData = std::any(5);
    // An int inside adapterData makes SourceToJson throw std::bad_any_cast rather than write the
    // value.
    EXPECT_THROW(SourceToJson(source), std::bad_any_cast);
}

}  // namespace
}  // namespace Dap::Protocol

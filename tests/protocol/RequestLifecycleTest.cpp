// Life-cycle requests, the source requests and the Source reader.
#include <any>

#include <gtest/gtest.h>

#include "RequestTestSupport.h"

namespace Dap::Test {
namespace {

using namespace Protocol;

// "unknownKey" is ignored without failing, and "uri" reads as PathFormat::URI.
TEST(RequestLifecycleTest, InitializeReadsEveryKey)
{
    const json arguments = {{"adapterID", "ferrand"}, {"clientID", "ide"}, {"clientName", "IDE"}, {"locale", "en"},
        {"linesStartAt1", true}, {"columnsStartAt1", false}, {"pathFormat", "uri"}, {"supportsVariableType", true},
        {"supportsVariablePaging", false}, {"supportsRunInTerminalRequest", true}, {"supportsMemoryReferences", true},
        {"supportsProgressReporting", false}, {"supportsInvalidatedEvent", true}, {"unknownKey", 5}};
    // The aggregate is positional: adapterID, clientID, clientName, locale, the two start-at-one
    // flags, pathFormat, then the six supports flags in message order.
    const InitializeRequestArguments all{"ferrand", "ide", "IDE", "en", true, false, PathFormat::URI, true, false, true,
        true, false, true};
    InitializeRequestArguments adapterOnly;
    adapterOnly.adapterID = "x";
    // The second and third rows expect only adapterID set. An unknown pathFormat text and null
    // values leave their members unset instead of failing the request.
    RunConvertRows({
        Gives<InitializeRequest>("initialize all", Message("initialize", arguments), all),
        Gives<InitializeRequest>("initialize unknown pathFormat",
            Message("initialize", {{"adapterID", "x"}, {"pathFormat", "file"}}), adapterOnly),
        Gives<InitializeRequest>("initialize nulls",
            Message("initialize", {{"adapterID", "x"}, {"clientID", nullptr}, {"linesStartAt1", nullptr}}),
            adapterOnly),
    });
}

TEST(RequestLifecycleTest, OptionalArgumentRecordsAreSetByAnyNonNullArguments)
{
    // For these requests the arguments record is optional. Any present non-null value, even the
    // number 5, gives a default record, and an absent key leaves it nullopt.
    RunConvertRows({
        Gives<ConfigurationDoneRequest>("configurationDone {}", Message("configurationDone", json::object()),
            std::optional<ConfigurationDoneArguments>(ConfigurationDoneArguments{})),
        Gives<ConfigurationDoneRequest>("configurationDone 5", Message("configurationDone", 5),
            std::optional<ConfigurationDoneArguments>(ConfigurationDoneArguments{})),
        Gives<ConfigurationDoneRequest>("configurationDone absent", Message("configurationDone"),
            std::optional<ConfigurationDoneArguments>()),
        Gives<RestartRequest>("restart {}", Message("restart", json::object()),
            std::optional<RestartArguments>(RestartArguments{})),
        Gives<RestartRequest>("restart absent", Message("restart"), std::optional<RestartArguments>()),
        Gives<DisconnectRequest>("disconnect 5", Message("disconnect", 5),
            std::optional<DisconnectArguments>(DisconnectArguments{})),
        Gives<DisconnectRequest>("disconnect terminateDebuggee",
            Message("disconnect", {{"terminateDebuggee", true}}),
            std::optional<DisconnectArguments>(DisconnectArguments{std::nullopt, true})),
        Gives<DisconnectRequest>("disconnect both", Message("disconnect", {{"restart", false}, {"terminateDebuggee", false}}),
            std::optional<DisconnectArguments>(DisconnectArguments{false, false})),
        Gives<DisconnectRequest>("disconnect absent", Message("disconnect"), std::optional<DisconnectArguments>()),
        Gives<TerminateRequest>("terminate restart", Message("terminate", {{"restart", true}}),
            std::optional<TerminateArguments>(TerminateArguments{true})),
        Gives<TerminateRequest>("terminate absent", Message("terminate"), std::optional<TerminateArguments>()),
    });
    // An explicit null "arguments" counts as absent, unlike the number 5 above.
    json nullArguments = Message("configurationDone");
    nullArguments["arguments"] = nullptr;
    auto request = ConvertTo<ConfigurationDoneRequest>(nullArguments);
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(request->arguments.has_value());
}

TEST(RequestLifecycleTest, SourceAndBreakpointLocationsConvert)
{
    // Positional order: source, line, column, endLine, endColumn. The 2 at the end matches the
    // message's endColumn 2.9 with its fraction dropped.
    BreakpointLocationsArguments locations{SourceAt("/a.c"), 3, 1, 4, 2};
    // sourceReference 7.9 reads as 7. A "source" given as a text yields a default Source, because
    // the reader accepts a value that is no object and leaves it empty.
    RunConvertRows({
        Gives<SourceRequest>("source 7.9", Message("source", {{"sourceReference", 7.9}}), SourceArguments{7, std::nullopt}),
        Gives<SourceRequest>("source with path", Message("source", {{"sourceReference", 1}, {"source", {{"path", "/a.c"}}}}),
            SourceArguments{1, SourceAt("/a.c")}),
        Gives<SourceRequest>("source given as text", Message("source", {{"sourceReference", 1}, {"source", "a.c"}}),
            SourceArguments{1, Source{}}),
        Gives<BreakpointLocationsRequest>("breakpointLocations without arguments", Message("breakpointLocations"),
            std::optional<BreakpointLocationsArguments>()),
        Gives<BreakpointLocationsRequest>("breakpointLocations all",
            Message("breakpointLocations",
                {{"source", {{"path", "/a.c"}}}, {"line", 3}, {"column", 1}, {"endLine", 4}, {"endColumn", 2.9}}),
            std::optional<BreakpointLocationsArguments>(locations)),
    });
}

TEST(RequestLifecycleTest, TheSourceReaderReadsEveryMember)
{
    // A full object fills every member, and "sources" is read by the same reader nested one level
    // down.
    const json source = {{"name", "a.c"}, {"path", "/a.c"}, {"sourceReference", 9}, {"presentationHint", "emphasize"},
        {"origin", "disk"}, {"sources", {{{"name", "inner"}}}}, {"adapterData", {{"k", {1, 2}}}},
        {"checksums", {{{"algorithm", "SHA256"}, {"checksum", "ab"}}}}};
    Source record;
    ASSERT_TRUE(RequestManager::SetRequestSource(source, record));
    Source inner;
    inner.name = "inner";
    EXPECT_EQ(record.name, "a.c");
    EXPECT_EQ(record.path, "/a.c");
    EXPECT_EQ(record.sourceReference, 9);
    EXPECT_EQ(record.presentationHint, SourcePresentationHint::EMPHASIZE);
    EXPECT_EQ(record.origin, "disk");
    // The nested entry has only a name, so inner is a default Source with just that member set.
    EXPECT_EQ(record.sources, std::vector<Source>{inner});
    ASSERT_TRUE(record.adapterData.has_value());
    // adapterData is kept as the raw json inside a std::any, so it compares equal to the message's
    // own value.
    EXPECT_EQ(std::any_cast<json>(*record.adapterData), source.at("adapterData"));
    EXPECT_EQ(record.checksums, (std::vector<Checksum>{{ChecksumAlgorithm::SHA256, "ab"}}));

    Source lists;
    // An unknown presentationHint leaves the member unset without failing, and an empty sources
    // list sets an empty vector. checksums given as an object is read through its values, so the
    // entry under "k" becomes one TIMESTAMP checksum.
    ASSERT_TRUE(RequestManager::SetRequestSource(
        {{"presentationHint", "loud"}, {"sources", json::array()},
            {"checksums", {{"k", {{"algorithm", "timestamp"}, {"checksum", "1"}}}}}},
        lists));
    EXPECT_FALSE(lists.presentationHint.has_value());
    EXPECT_EQ(lists.sources, std::vector<Source>{});
    EXPECT_EQ(lists.checksums, (std::vector<Checksum>{{ChecksumAlgorithm::TIMESTAMP, "1"}}));

    // A value that is no object is accepted: the reader returns true and the record keeps its
    // defaults.
    for (const json& notObject : {json(5), json("a.c"), json::array({1})}) {
        Source empty;
        EXPECT_TRUE(RequestManager::SetRequestSource(notObject, empty));
        EXPECT_EQ(empty, Source{});
    }
}

TEST(RequestLifecycleTest, MissingContentIsLoggedWithItsOwnValue)
{
    // The entry names a known algorithm but lacks "checksum", which makes the whole Source fail.
    const json noChecksum = {{"algorithm", "MD5"}, {"m", "lifecycle-1"}};
    const json failingSource = {{"checksums", {noChecksum}}};
    const json locationsNoSource = {{"line", 3}, {"m", "lifecycle-2"}};
    const json locationsNoLine = {{"source", {{"path", "/b.c"}}}, {"m", "lifecycle-3"}};
    // This input has both a failing source and no line. The expected line is the source error, so
    // source is checked before line.
    const json badSourceNoLine = {{"source", failingSource}, {"m", "lifecycle-4"}};
    // Each row's last field is the value the logged line shows, the arguments object or the
    // failing source, not the whole message. std::nullopt sets no such value.
    RunFailRows({
        {"initialize no arguments", Message("initialize"), "ToInitializeRequest",
            "not found arguments or adapterID in json, json is:", std::nullopt},
        {"initialize null adapterID", Message("initialize", {{"adapterID", nullptr}}), "ToInitializeRequest",
            "not found arguments or adapterID in json, json is:", std::nullopt},
        {"source no reference", Message("source", {{"source", {{"path", "/a.c"}}}}), "ToSourceRequest",
            "not found arguments or sourceReference in json, json is:", std::nullopt},
        {"source failing source", Message("source", {{"sourceReference", 1}, {"source", failingSource}}),
            "ToSourceRequest", "SetRequestSource error in ToSourceRequest, json[\"arguments\"][\"source\"] is:",
            failingSource},
        {"breakpointLocations no source", Message("breakpointLocations", locationsNoSource),
            "ToBreakpointLocationsRequest", "not find source in json, json[\"arguments\"] is:", locationsNoSource},
        {"breakpointLocations no line", Message("breakpointLocations", locationsNoLine), "ToBreakpointLocationsRequest",
            "not find line in json, json[\"arguments\"] is:", locationsNoLine},
        {"breakpointLocations source before line", Message("breakpointLocations", badSourceNoLine),
            "ToBreakpointLocationsRequest",
            "SetRequestSource error in ToBreakpointLocationsRequest, json[\"arguments\"][\"source\"] is:",
            failingSource},
    });
}

// A failure two Sources deep logs once at each level: the checksum entry, each enclosing Source,
// and finally the converter. Counts are taken before and compared after.
TEST(RequestLifecycleTest, ANestedSourceFailureIsLoggedAtEveryLevel)
{
    const json entry = {{"algorithm", "MD5"}, {"m", "lifecycle-nested"}};
    const json level2 = {{"checksums", {entry}}};
    const json level1 = {{"sources", {level2}}};
    const json top = {{"sources", {level1}}};
    const json noAlgorithm = {{"checksum", "c"}, {"m", "lifecycle-no-algorithm"}};
    const std::size_t checksumLines = CountLogged("SetRequestSource", "not find checksum in json, json is:", entry);
    const std::size_t level2Lines = CountLogged("SetRequestSource", "SetRequestSource error, json is:", level2);
    const std::size_t level1Lines = CountLogged("SetRequestSource", "SetRequestSource error, json is:", level1);
    const std::size_t algorithmLines =
        CountLogged("SetRequestSource", "not find algorithm in json, json is:", noAlgorithm);
    RunFailRows({{"source nested twice", Message("source", {{"sourceReference", 1}, {"source", top}}), "ToSourceRequest",
        "SetRequestSource error in ToSourceRequest, json[\"arguments\"][\"source\"] is:", top}});
    EXPECT_EQ(CountLogged("SetRequestSource", "not find checksum in json, json is:", entry), checksumLines + 1);
    EXPECT_EQ(CountLogged("SetRequestSource", "SetRequestSource error, json is:", level2), level2Lines + 1);
    EXPECT_EQ(CountLogged("SetRequestSource", "SetRequestSource error, json is:", level1), level1Lines + 1);

    Source record;
    // A checksum entry without an algorithm fails too, and a direct call then returns false.
    EXPECT_FALSE(RequestManager::SetRequestSource({{"checksums", {noAlgorithm}}}, record));
    EXPECT_EQ(CountLogged("SetRequestSource", "not find algorithm in json, json is:", noAlgorithm), algorithmLines + 1);
}

TEST(RequestLifecycleTest, AFailedHeaderLogsTheBaseInfoText)
{
    // Every lifecycle and source converter logs a failed header under its own name.
    RunBaseInfoRows(
        {
            {"initialize", "ToInitializeRequest", "SetRequestBaseInfo error in ToInitializeRequest, json is:"},
            {"configurationDone", "ToConfigurationDoneRequest",
                "SetRequestBaseInfo error in ToConfigurationDoneRequest, json is:"},
            {"restart", "ToRestartRequest", "SetRequestBaseInfo error in ToRestartRequest, json is:"},
            {"disconnect", "ToDisconnectRequest", "SetRequestBaseInfo error in ToDisconnectRequest, json is:"},
            {"terminate", "ToTerminateRequest", "SetRequestBaseInfo error in ToTerminateRequest, json is:"},
            {"source", "ToSourceRequest", "SetRequestBaseInfo error in ToSourceRequest, json is:"},
            {"breakpointLocations", "ToBreakpointLocationsRequest",
                "SetRequestBaseInfo error in ToBreakpointLocationsRequest, json is:"},
        },
        json::object());
}

TEST(RequestLifecycleTest, WrongTypesAndUnknownChecksumAlgorithmsAreRefused)
{
    // A json value of the wrong type gives TYPE_ERROR, such as 1 where a boolean is wanted or "7"
    // where sourceReference needs a number. Algorithm names are matched by case: "MD5" is known
    // above, but "md5" gives UNKNOWN_NAME.
    RunWrongValueRows({
        {"linesStartAt1 1", Message("initialize", {{"adapterID", "x"}, {"linesStartAt1", 1}}), TYPE_ERROR},
        {"adapterID 5", Message("initialize", {{"adapterID", 5}}), TYPE_ERROR},
        {"pathFormat 1", Message("initialize", {{"adapterID", "x"}, {"pathFormat", 1}}), TYPE_ERROR},
        {"terminateDebuggee text", Message("disconnect", {{"terminateDebuggee", "yes"}}), TYPE_ERROR},
        {"sourceReference text", Message("source", {{"sourceReference", "7"}}), TYPE_ERROR},
        {"path number", Message("source", {{"sourceReference", 1}, {"source", {{"path", 1}}}}), TYPE_ERROR},
        {"checksum algorithm case",
            Message("source", {{"sourceReference", 1},
                                  {"source", {{"checksums", {{{"algorithm", "md5"}, {"checksum", "c"}}}}}}}),
            UNKNOWN_NAME},
        {"line text", Message("breakpointLocations", {{"source", json::object()}, {"line", "3"}}), TYPE_ERROR},
    });
}

}  // namespace
}  // namespace Dap::Test

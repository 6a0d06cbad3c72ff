// Life-cycle requests (initialize, configurationDone, restart, disconnect, terminate),
// the source requests (source, breakpointLocations) and the Source reader.
#include "protocol/RequestReaders.h"

namespace Dap {

using namespace Protocol;
using namespace RequestReaders;
using nlohmann::json;

namespace {

// Any non-null "arguments", of whatever JSON type, sets the memberless record.
template <typename RequestT>
std::unique_ptr<Request> ToMemberlessRequest(const json& message, const char* function, const char* baseInfoText)
{
    // configurationDone and restart go through here; their arguments records have no members to
    // read, so only presence matters.
    return Convert<RequestT>(message, function, baseInfoText, Required{}, [](RequestT& request, const json& message) {
        if (IsPresent(message, "arguments")) {
            // emplace() marks arguments as sent; without it the optional stays empty, which tells
            // an absent or null arguments apart from a present one.
            request.arguments.emplace();
        }
    });
}

}  // namespace

std::unique_ptr<Request> RequestManager::ToInitializeRequest(const json& message)
{
    // adapterID is the only required key; every capability flag below stays unset when absent or
    // null, distinct from false.
    return Convert<InitializeRequest>(message, "ToInitializeRequest",
        "SetRequestBaseInfo error in ToInitializeRequest, json is:",
        Required{"not found arguments or adapterID in json, json is:", {"adapterID"}},
        [](InitializeRequest& request, const json& message) {
            const json& in = message.at("arguments");
            InitializeRequestArguments& out = request.arguments;
            out.adapterID = Read<std::string>(in.at("adapterID"));
            ReadIfPresent(in, "clientID", out.clientID);
            ReadIfPresent(in, "clientName", out.clientName);
            ReadIfPresent(in, "locale", out.locale);
            ReadIfPresent(in, "linesStartAt1", out.linesStartAt1);
            ReadIfPresent(in, "columnsStartAt1", out.columnsStartAt1);
            // pathFormat goes through the PathFormatNames table; a name not in it leaves
            // pathFormat unset.
            ReadNameIfPresent(in, "pathFormat", PathFormatNames, out.pathFormat);
            ReadIfPresent(in, "supportsVariableType", out.supportsVariableType);
            ReadIfPresent(in, "supportsVariablePaging", out.supportsVariablePaging);
            ReadIfPresent(in, "supportsRunInTerminalRequest", out.supportsRunInTerminalRequest);
            ReadIfPresent(in, "supportsMemoryReferences", out.supportsMemoryReferences);
            ReadIfPresent(in, "supportsProgressReporting", out.supportsProgressReporting);
            ReadIfPresent(in, "supportsInvalidatedEvent", out.supportsInvalidatedEvent);
        });
}

std::unique_ptr<Request> RequestManager::ToConfigurationDoneRequest(const json& message)
{
    return ToMemberlessRequest<ConfigurationDoneRequest>(message, "ToConfigurationDoneRequest",
        "SetRequestBaseInfo error in ToConfigurationDoneRequest, json is:");
}

std::unique_ptr<Request> RequestManager::ToRestartRequest(const json& message)
{
    return ToMemberlessRequest<RestartRequest>(message, "ToRestartRequest",
        "SetRequestBaseInfo error in ToRestartRequest, json is:");
}

// Any non-null "arguments" sets the record; only an object's keys are read.
std::unique_ptr<Request> RequestManager::ToDisconnectRequest(const json& message)
{
    return Convert<DisconnectRequest>(message, "ToDisconnectRequest",
        "SetRequestBaseInfo error in ToDisconnectRequest, json is:", Required{},
        [](DisconnectRequest& request, const json& message) {
            if (IsPresent(message, "arguments")) {
                // restart and terminateDebuggee each stay unset when their key is absent or null,
                // so false sent by the client is kept apart from nothing sent.
                DisconnectArguments& out = request.arguments.emplace();
                ReadIfPresent(message.at("arguments"), "restart", out.restart);
                ReadIfPresent(message.at("arguments"), "terminateDebuggee", out.terminateDebuggee);
            }
        });
}

std::unique_ptr<Request> RequestManager::ToTerminateRequest(const json& message)
{
    return Convert<TerminateRequest>(message, "ToTerminateRequest",
        "SetRequestBaseInfo error in ToTerminateRequest, json is:", Required{},
        [](TerminateRequest& request, const json& message) {
            if (IsPresent(message, "arguments")) {
                // emplace() runs before restart is read, so arguments is set even when restart
                // itself is missing.
                ReadIfPresent(message.at("arguments"), "restart", request.arguments.emplace().restart);
            }
        });
}

std::unique_ptr<Request> RequestManager::ToSourceRequest(const json& message)
{
    return Convert<SourceRequest>(message, "ToSourceRequest", "SetRequestBaseInfo error in ToSourceRequest, json is:",
        Required{"not found arguments or sourceReference in json, json is:", {"sourceReference"}},
        [](SourceRequest& request, const json& message) {
            const json& in = message.at("arguments");
            // sourceReference is required and read first; source is optional and only read when
            // present.
            request.arguments.sourceReference = ReadInt64(in.at("sourceReference"));
            if (IsPresent(in, "source")) {
                // Read into a local Source so a failed read leaves request.arguments.source unset
                // instead of partly filled.
                Source source;
                if (!SetRequestSource(in.at("source"), source)) {
                    LogError("ToSourceRequest", __LINE__,
                        "SetRequestSource error in ToSourceRequest, json[\"arguments\"][\"source\"] is:", in.at("source"));
                    // This lambda returns bool: false after logging the bad source, true on
                    // success. The void lambdas of the other converters here return nothing.
                    return false;
                }
                request.arguments.source = std::move(source);
            }
            return true;
        });
}

// Without "arguments" the request converts with its arguments unset; with them, the
// source is read before "line" is looked for.
std::unique_ptr<Request> RequestManager::ToBreakpointLocationsRequest(const json& message)
{
    // Static so the capture-less lambda below can name it in its log calls.
    static const char* const function = "ToBreakpointLocationsRequest";
    return Convert<BreakpointLocationsRequest>(message, function,
        "SetRequestBaseInfo error in ToBreakpointLocationsRequest, json is:", Required{},
        [](BreakpointLocationsRequest& request, const json& message) {
            if (!IsPresent(message, "arguments")) {
                return true;
            }
            const json& in = message.at("arguments");
            // Once arguments is present, source and line become required; they are checked here by
            // hand because Required{} lists neither.
            if (!IsPresent(in, "source")) {
                LogError(function, __LINE__, "not find source in json, json[\"arguments\"] is:", in);
                return false;
            }
            // Built in a local record and moved in only after every check, so any failure leaves
            // request.arguments unset.
            BreakpointLocationsArguments out;
            if (!SetRequestSource(in.at("source"), out.source)) {
                LogError(function, __LINE__,
                    "SetRequestSource error in ToBreakpointLocationsRequest, json[\"arguments\"][\"source\"] is:",
                    in.at("source"));
                return false;
            }
            // line is checked after source, so with both missing only the source error is logged.
            if (!IsPresent(in, "line")) {
                LogError(function, __LINE__, "not find line in json, json[\"arguments\"] is:", in);
                return false;
            }
            out.line = ReadInt64(in.at("line"));
            ReadIfPresent(in, "column", out.column);
            ReadIfPresent(in, "endLine", out.endLine);
            ReadIfPresent(in, "endColumn", out.endColumn);
            request.arguments = std::move(out);
            return true;
        });
}

// Fills record from a JSON source, recursing for nested sources. On the first nested or checksum
// failure it returns false, with the fields read before that already written.
bool RequestManager::SetRequestSource(const json& source, Source& record)
{
    static const char* const function = "SetRequestSource";
    ReadIfPresent(source, "name", record.name);
    ReadIfPresent(source, "path", record.path);
    ReadIfPresent(source, "sourceReference", record.sourceReference);
    ReadNameIfPresent(source, "presentationHint", SourcePresentationHintNames, record.presentationHint);
    ReadIfPresent(source, "origin", record.origin);
    if (IsPresent(source, "sources")) {
        std::vector<Source> sources;
        for (const json& element : source.at("sources")) {
            Source nested;
            if (!SetRequestSource(element, nested)) {
                LogError(function, __LINE__, "SetRequestSource error, json is:", element);
                // One bad nested source fails the whole record; nested sources read so far are
                // discarded, but name, path and the other fields above stay written.
                return false;
            }
            sources.push_back(std::move(nested));
        }
        record.sources = std::move(sources);
    }
    if (IsPresent(source, "adapterData")) {
        // Stored unparsed: the std::any holds the json value itself.
        record.adapterData = std::any(source.at("adapterData"));
    }
    if (IsPresent(source, "checksums")) {
        std::vector<Checksum> checksums;
        for (const json& element : source.at("checksums")) {
            // Each checksum entry needs both algorithm and checksum; the first entry missing
            // either fails the whole source.
            if (!IsPresent(element, "algorithm")) {
                LogError(function, __LINE__, "not find algorithm in json, json is:", element);
                return false;
            }
            if (!IsPresent(element, "checksum")) {
                LogError(function, __LINE__, "not find checksum in json, json is:", element);
                return false;
            }
            // An algorithm the table does not name throws std::bad_optional_access.
            ChecksumAlgorithm algorithm = ReadName(element.at("algorithm"), ChecksumAlgorithmNames).value();
            // checksum is kept as text; record.checksums is replaced only once every entry has
            // been read.
            checksums.push_back({algorithm, Read<std::string>(element.at("checksum"))});
        }
        record.checksums = std::move(checksums);
    }
    // Reaching here means every nested source and checksum was read; absent sources or checksums
    // leave their members unset.
    return true;
}

}  // namespace Dap

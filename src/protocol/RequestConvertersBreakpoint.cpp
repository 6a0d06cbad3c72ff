// The breakpoint requests: source lines, functions, instructions, data and exceptions.
// Lists of records are walked as the JSON library iterates them; the text lists
// "filters" and "names" are read by index, so they must be arrays.
#include "protocol/RequestReaders.h"

namespace Dap {

using namespace Protocol;
using namespace RequestReaders;
using nlohmann::json;

namespace {

// This message is shared by the three converters whose required argument is "breakpoints".
// setBreakpoints uses its own text because there the list is optional.
const char* const MISSING_BREAKPOINTS = "not find arguments or breakpoints in json, json is:";

// Reads every element of a list of records with readOne(element, out), which returns false
// after logging an element it cannot use; that fails the whole request.
template <typename Record, typename ReadOne>
bool ReadRecords(const json& elements, std::vector<Record>& list, ReadOne readOne)
{
    // Elements are taken in the JSON library's iteration order: an array in order, an object by
    // its values, a single non-null value once, and null not at all.
    for (const json& element : elements) {
        Record record;
        // Records read before the failing element stay in list, and false returns at once without
        // reading later elements. For example, with three elements where the second fails, list
        // holds one record.
        if (!readOne(element, record)) {
            return false;
        }
        list.push_back(std::move(record));
    }
    return true;
}

}  // namespace

std::unique_ptr<Request> RequestManager::ToSetBreakpointsRequest(const json& message)
{
    // This is static so that the capture-free lambdas below can name it; a lambda may use a
    // variable of static storage duration without capturing it.
    static const char* const function = "ToSetBreakpointsRequest";
    // Only "source" is required here; "breakpoints" and "lines" are both optional.
    return Convert<SetBreakpointsRequest>(message, function,
        "SetRequestBaseInfo error in ToSetBreakpointsRequest, json is:",
        Required{"not found arguments or source in json, json is:", {"source"}},
        [](SetBreakpointsRequest& request, const json& message) {
            const json& in = message.at("arguments");
            SetBreakpointsArguments& out = request.arguments;
            // A source that SetRequestSource rejects fails the request before any breakpoint is
            // read.
            if (!SetRequestSource(in.at("source"), out.source)) {
                LogError(function, __LINE__,
                    "SetRequestSource error in ToSetBreakpointsRequest, json[\"arguments\"][\"source\"] is:",
                    in.at("source"));
                return false;
            }
            if (IsPresent(in, "breakpoints")) {
                auto readOne = [](const json& element, SourceBreakpoint& breakpoint) {
                    // line is the only member a source breakpoint must carry. One element without
                    // it fails the whole request, not just that breakpoint.
                    if (!IsPresent(element, "line")) {
                        LogError(function, __LINE__, "not find line in json, json is:", element);
                        return false;
                    }
                    breakpoint.line = ReadInt64(element.at("line"));
                    ReadIfPresent(element, "column", breakpoint.column);
                    ReadIfPresent(element, "condition", breakpoint.condition);
                    ReadIfPresent(element, "hitCondition", breakpoint.hitCondition);
                    ReadIfPresent(element, "logMessage", breakpoint.logMessage);
                    ReadIfPresent(element, "hitOnce", breakpoint.hitOnce);  // as function breakpoints have it
                    return true;
                };
                // emplace() makes breakpoints engaged before reading, so a present but empty array
                // yields an engaged empty list, while an absent key leaves the member unset.
                if (!ReadRecords(in.at("breakpoints"), out.breakpoints.emplace(), readOne)) {
                    return false;
                }
            }
            if (IsPresent(in, "lines")) {
                // lines is read independently of breakpoints: both may be present, and neither is
                // checked against the other.
                out.lines = ReadEach<int64_t>(in.at("lines"), ReadInt64);
            }
            ReadIfPresent(in, "sourceModified", out.sourceModified);
            return true;
        });
}

std::unique_ptr<Request> RequestManager::ToSetFunctionBreakpointsRequest(const json& message)
{
    // Unlike setBreakpoints, the breakpoints list is required here, and each element needs a name.
    return Convert<SetFunctionBreakpointsRequest>(message, "ToSetFunctionBreakpointsRequest",
        "SetRequestBaseInfo error in ToSetFunctionBreakpointsRequest, json is:",
        Required{MISSING_BREAKPOINTS, {"breakpoints"}}, [](SetFunctionBreakpointsRequest& request, const json& message) {
            auto readOne = [](const json& element, FunctionBreakpoint& breakpoint) {
                if (!IsPresent(element, "name")) {
                    LogError("ToSetFunctionBreakpointsRequest", __LINE__,
                        "not find name in functionBreakpoint json, json is:", element);
                    return false;
                }
                breakpoint.name = Read<std::string>(element.at("name"));
                ReadIfPresent(element, "condition", breakpoint.condition);
                ReadIfPresent(element, "hitCondition", breakpoint.hitCondition);
                ReadIfPresent(element, "enabled", breakpoint.enabled);
                ReadIfPresent(element, "id", breakpoint.id);
                ReadIfPresent(element, "sessionData", breakpoint.sessionData);
                ReadIfPresent(element, "hitOnce", breakpoint.hitOnce);
                ReadIfPresent(element, "isRegex", breakpoint.isRegex);
                ReadIfPresent(element, "moduleName", breakpoint.moduleName);
                // ParseFunctionBreakpointData receives the whole element and looks up "data"
                // itself.
                if (IsPresent(element, "data")) {
                    breakpoint.data = ParseFunctionBreakpointData(element);
                }
                return true;
            };
            // The records go straight into request.arguments.breakpoints, which is a plain list
            // here rather than an optional one.
            return ReadRecords(message.at("arguments").at("breakpoints"), request.arguments.breakpoints, readOne);
        });
}

// A "data" value that is not an object gives a record with every member unset.
FunctionBreakpointData RequestManager::ParseFunctionBreakpointData(const json& element)
{
    FunctionBreakpointData data;
    const json& in = element.at("data");
    ReadIfPresent(in, "supportsConditionalBreakpoints", data.supportsConditionalBreakpoints);
    ReadIfPresent(in, "supportsHitConditionalBreakpoints", data.supportsHitConditionalBreakpoints);
    ReadIfPresent(in, "supportsLogPoints", data.supportsLogPoints);
    ReadIfPresent(in, "supportsFunctionBreakpoints", data.supportsFunctionBreakpoints);
    ReadIfPresent(in, "supportsDataBreakpoints", data.supportsDataBreakpoints);
    ReadIfPresent(in, "id", data.id);
    ReadIfPresent(in, "verified", data.verified);
    ReadIfPresent(in, "line", data.line);
    ReadIfPresent(in, "sessionId", data.sessionId);
    return data;
}

std::unique_ptr<Request> RequestManager::ToDataBreakpointInfoRequest(const json& message)
{
    // Only name is required; variablesReference stays unset when absent.
    return Convert<DataBreakpointInfoRequest>(message, "ToDataBreakpointInfoRequest",
        "SetRequestBaseInfo error in ToDataBreakpointInfoRequest, json is:",
        Required{"not find arguments or name in json, json is:", {"name"}},
        [](DataBreakpointInfoRequest& request, const json& message) {
            const json& in = message.at("arguments");
            request.arguments.name = Read<std::string>(in.at("name"));
            ReadIfPresent(in, "variablesReference", request.arguments.variablesReference);
        });
}

std::unique_ptr<Request> RequestManager::ToSetDataBreakpointsRequest(const json& message)
{
    return Convert<SetDataBreakpointsRequest>(message, "ToSetDataBreakpointsRequest",
        "SetRequestBaseInfo error in ToSetDataBreakpointsRequest, json is:",
        Required{MISSING_BREAKPOINTS, {"breakpoints"}}, [](SetDataBreakpointsRequest& request, const json& message) {
            auto readOne = [](const json& element, DataBreakpoint& breakpoint) {
                if (!IsPresent(element, "dataId")) {
                    LogError("ToSetDataBreakpointsRequest", __LINE__, "not find dataId in json, json is:", element);
                    return false;
                }
                breakpoint.dataId = Read<std::string>(element.at("dataId"));
                // accessType is optional on input, so a breakpoint read without it keeps it unset.
                // DataBreakpointToJson calls value() on that member when writing.
                if (IsPresent(element, "accessType")) {
                    // A name outside the table throws std::bad_optional_access.
                    breakpoint.accessType = ReadName(element.at("accessType"), DataBreakpointAccessTypeNames).value();
                }
                ReadIfPresent(element, "condition", breakpoint.condition);
                ReadIfPresent(element, "hitCondition", breakpoint.hitCondition);
                return true;
            };
            return ReadRecords(message.at("arguments").at("breakpoints"), request.arguments.breakpoints, readOne);
        });
}

std::unique_ptr<Request> RequestManager::ToSetExceptionBreakpointsRequest(const json& message)
{
    // This is static for the same reason as in ToSetBreakpointsRequest: the lambda below captures
    // nothing.
    static const char* const function = "ToSetExceptionBreakpointsRequest";
    return Convert<SetExceptionBreakpointsRequest>(message, function,
        "SetRequestBaseInfo error in SetExceptionBreakpointsRequest, json is:",
        Required{"not find arguments or filters in json, json is:", {"filters"}},
        [](SetExceptionBreakpointsRequest& request, const json& message) {
            const json& in = message.at("arguments");
            SetExceptionBreakpointsArguments& out = request.arguments;
            // ReadTextsByIndex reads "filters" by position, so the value must be an array even
            // when empty.
            out.filters = ReadTextsByIndex(in.at("filters"));
            if (IsPresent(in, "filterOptions")) {
                std::vector<ExceptionFilterOptions> filterOptions;
                // SetFilter receives the whole message and finds arguments.filterOptions itself.
                // Reading into a local vector leaves out.filterOptions unset unless every option
                // was read.
                if (!SetFilter(message, filterOptions)) {
                    LogError(function, __LINE__, "filters error!");
                    return false;
                }
                out.filterOptions = std::move(filterOptions);
            }
            if (IsPresent(in, "exceptionOptions")) {
                std::vector<ExceptionOptions> exceptionOptions;
                // As with filterOptions, the whole message is passed, and the member is assigned
                // only after every option and path segment was read.
                if (!SetExceptionOptions(message, exceptionOptions)) {
                    LogError(function, __LINE__, "exceptionOptions error!");
                    return false;
                }
                out.exceptionOptions = std::move(exceptionOptions);
            }
            return true;
        });
}

// The parameter named json hides the alias json inside this function, which is why the lambda
// spells its parameter type as nlohmann::json.
bool RequestManager::SetFilter(const json& json, std::vector<ExceptionFilterOptions>& filters)
{
    return ReadRecords(json.at("arguments").at("filterOptions"), filters,
        [](const nlohmann::json& element, ExceptionFilterOptions& filter) {
            // Each option requires filterId; condition stays unset when absent.
            if (!IsPresent(element, "filterId")) {
                LogError("SetFilter", __LINE__, "not find filterId in json, json is:", element);
                return false;
            }
            filter.filterId = Read<std::string>(element.at("filterId"));
            ReadIfPresent(element, "condition", filter.condition);
            return true;
        });
}

// breakMode is read by name; a name outside the table keeps "never".
bool RequestManager::SetExceptionOptions(const json& json, std::vector<ExceptionOptions>& options)
{
    // This is static so that both capture-free uses below, readSegment and the option reader, can
    // name it.
    static const char* const function = "SetExceptionOptions";
    auto readSegment = [](const nlohmann::json& element, ExceptionPathSegment& segment) {
        // names must be present and, since it is read by index, must be an array; negate stays
        // unset when absent.
        if (!IsPresent(element, "names")) {
            LogError(function, __LINE__, "not find names in json, json is:", element);
            return false;
        }
        segment.names = ReadTextsByIndex(element.at("names"));
        ReadIfPresent(element, "negate", segment.negate);
        return true;
    };
    return ReadRecords(json.at("arguments").at("exceptionOptions"), options,
        [&readSegment](const nlohmann::json& element, ExceptionOptions& option) {
            // breakMode must be present as a key even though an unrecognized text is tolerated.
            if (!IsPresent(element, "breakMode")) {
                LogError(function, __LINE__, "not find breakMode in json, json is:", element);
                return false;
            }
            // Unlike accessType in setDataBreakpoints, a name missing from the table does not fail
            // the request here; the option simply keeps the value it was built with.
            if (auto breakMode = ReadName(element.at("breakMode"), ExceptionBreakModeNames)) {
                option.breakMode = *breakMode;
            }
            if (IsPresent(element, "path")) {
                // The path's result becomes the option's result, so one bad segment fails the
                // whole request. A present empty path gives an engaged empty list. readSegment is
                // captured by reference, which holds because ReadRecords finishes before this
                // function returns.
                return ReadRecords(element.at("path"), option.path.emplace(), readSegment);
            }
            return true;
        });
}

std::unique_ptr<Request> RequestManager::ToSetInstructionBreakpointsRequest(const json& message)
{
    // This converter has the same shape as the function and data converters: a required
    // breakpoints list, read element by element.
    return Convert<SetInstructionBreakpointsRequest>(message, "ToSetInstructionBreakpointsRequest",
        "SetRequestBaseInfo error in ToSetInstructionBreakpointsRequest, json is:",
        Required{MISSING_BREAKPOINTS, {"breakpoints"}},
        [](SetInstructionBreakpointsRequest& request, const json& message) {
            auto readOne = [](const json& element, InstructionBreakpoint& breakpoint) {
                // instructionReference is required; offset, condition and hitCondition stay unset
                // when absent.
                if (!IsPresent(element, "instructionReference")) {
                    LogError("ToSetInstructionBreakpointsRequest", __LINE__,
                        "not find instructionReference in instructionBreakpoint json, json is:", element);
                    return false;
                }
                breakpoint.instructionReference = Read<std::string>(element.at("instructionReference"));
                ReadIfPresent(element, "offset", breakpoint.offset);
                ReadIfPresent(element, "condition", breakpoint.condition);
                ReadIfPresent(element, "hitCondition", breakpoint.hitCondition);
                return true;
            };
            return ReadRecords(message.at("arguments").at("breakpoints"), request.arguments.breakpoints, readOne);
        });
}

}  // namespace Dap

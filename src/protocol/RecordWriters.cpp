/*
 * Turns protocol records into nlohmann JSON values for response and event bodies, with one writer
 * per record type. Each writer starts from a null value and assigns its required keys directly.
 * Optional members go through WriteIfSet, and enumerated members go through the name tables, so
 * unset members produce absent keys rather than nulls. Nested records reuse these writers:
 * SourceToJson recurses into child sources and is called by the breakpoint, frame, variable and
 * instruction writers. The default nlohmann::json object keeps its keys sorted, so the order of
 * the writes does not decide the key order of the output.
 */
#include "protocol/RecordWriters.h"

#include <any>
#include <utility>

#include "protocol/JsonWrite.h"

namespace Dap::Protocol {
namespace {

using CapabilityFlag = std::optional<bool> Capabilities::*;

// Every boolean capability with its key, written only when set.
const std::pair<const char*, CapabilityFlag> CAPABILITY_FLAGS[] = {
    {"supportsConfigurationDoneRequest", &Capabilities::supportsConfigurationDoneRequest},
    {"supportsFunctionBreakpoints", &Capabilities::supportsFunctionBreakpoints},
    {"supportsConditionalBreakpoints", &Capabilities::supportsConditionalBreakpoints},
    {"supportsHitConditionalBreakpoints", &Capabilities::supportsHitConditionalBreakpoints},
    {"supportsEvaluateForHovers", &Capabilities::supportsEvaluateForHovers},
    {"supportsStepBack", &Capabilities::supportsStepBack},
    {"supportsSetVariable", &Capabilities::supportsSetVariable},
    {"supportsRestartFrame", &Capabilities::supportsRestartFrame},
    {"supportsGotoTargetsRequest", &Capabilities::supportsGotoTargetsRequest},
    {"supportsStepInTargetsRequest", &Capabilities::supportsStepInTargetsRequest},
    {"supportsCompletionsRequest", &Capabilities::supportsCompletionsRequest},
    {"supportsModulesRequest", &Capabilities::supportsModulesRequest},
    {"supportsRestartRequest", &Capabilities::supportsRestartRequest},
    {"supportsExceptionOptions", &Capabilities::supportsExceptionOptions},
    {"supportsValueFormattingOptions", &Capabilities::supportsValueFormattingOptions},
    {"supportsExceptionInfoRequest", &Capabilities::supportsExceptionInfoRequest},
    {"supportTerminateDebuggee", &Capabilities::supportTerminateDebuggee},
    {"supportsDelayedStackTraceLoading", &Capabilities::supportsDelayedStackTraceLoading},
    {"supportsLoadedSourcesRequest", &Capabilities::supportsLoadedSourcesRequest},
    {"supportsLogPoints", &Capabilities::supportsLogPoints},
    {"supportsTerminateThreadsRequest", &Capabilities::supportsTerminateThreadsRequest},
    {"supportsSetExpression", &Capabilities::supportsSetExpression},
    {"supportsTerminateRequest", &Capabilities::supportsTerminateRequest},
    {"supportsDataBreakpoints", &Capabilities::supportsDataBreakpoints},
    {"supportsReadMemoryRequest", &Capabilities::supportsReadMemoryRequest},
    {"supportsWriteMemoryRequest", &Capabilities::supportsWriteMemoryRequest},
    {"supportsDisassembleRequest", &Capabilities::supportsDisassembleRequest},
    {"supportsCancelRequest", &Capabilities::supportsCancelRequest},
    {"supportsBreakpointLocationsRequest", &Capabilities::supportsBreakpointLocationsRequest},
    {"supportsClipboardContext", &Capabilities::supportsClipboardContext},
    {"supportsSteppingGranularity", &Capabilities::supportsSteppingGranularity},
    {"supportsInstructionBreakpoints", &Capabilities::supportsInstructionBreakpoints},
    {"supportsExceptionFilterOptions", &Capabilities::supportsExceptionFilterOptions},
    {"supportsTimeTravelDebugging", &Capabilities::supportsTimeTravelDebugging},
    {"supportsSetExecutionPoint", &Capabilities::supportsSetExecutionPoint},
};

// "filter" and "label" are always written, even when they are empty strings. The two flags appear
// only when set. The member default_ carries a trailing underscore because default is a C++
// keyword, and it is written under the key "default".
nlohmann::json ExceptionBreakpointsFilterToJson(const ExceptionBreakpointsFilter& filter)
{
    nlohmann::json out;
    out["filter"] = filter.filter;
    out["label"] = filter.label;
    WriteIfSet(out, "default", filter.default_);
    WriteIfSet(out, "supportsCondition", filter.supportsCondition);
    return out;
}

// The system never offers module columns; a type without a text is left out.
nlohmann::json ColumnDescriptorToJson(const ColumnDescriptor& column)
{
    nlohmann::json out;
    out["attributeName"] = column.attributeName;
    out["label"] = column.label;
    WriteIfSet(out, "format", column.format);
    WriteKnownNameIfSet(out, "type", ColumnDescriptorTypeNames, column.type);
    WriteIfSet(out, "width", column.width);
    return out;
}

// The algorithm is required, so it goes through WriteName rather than an IfSet variant;
// SourceToJson's contract says an algorithm without a text throws instead of being skipped.
nlohmann::json ChecksumToJson(const Checksum& checksum)
{
    nlohmann::json out;
    WriteName(out, "algorithm", ChecksumAlgorithmNames, checksum.algorithm);
    out["checksum"] = checksum.checksum;
    return out;
}

// Always an array: [] when the member is unset.
template <typename T, typename Writer>
nlohmann::json ListOrEmpty(const std::optional<std::vector<T>>& member, Writer&& write)
{
    // An unset member gives an empty JSON array, never null or a missing key. A set list is handed
    // to ListToJson together with the given writer.
    return member ? ListToJson(*member, write) : nlohmann::json::array();
}

}  // namespace

std::optional<nlohmann::json> CapabilitiesToJson(const Capabilities& capabilities)
{
    nlohmann::json out;
    // The four list keys are assigned unconditionally, so the capabilities result is always an
    // object, never the null that other writers can return.
    out["exceptionBreakpointFilters"] =
        ListOrEmpty(capabilities.exceptionBreakpointFilters, ExceptionBreakpointsFilterToJson);
    WriteIfSet(out, "completionTriggerCharacters", capabilities.completionTriggerCharacters);
    out["additionalModuleColumns"] = ListOrEmpty(capabilities.additionalModuleColumns, ColumnDescriptorToJson);
    // The lambda adapts the checksum name table to the one-argument element writer that
    // ListOrEmpty expects.
    out["supportedChecksumAlgorithms"] = ListOrEmpty(capabilities.supportedChecksumAlgorithms,
        [](ChecksumAlgorithm algorithm) { return NameOrThrow(ChecksumAlgorithmNames, algorithm); });
    // Each row pairs a JSON key with a pointer to member, and capabilities.*flag selects that
    // optional bool. Adding a boolean capability therefore needs only a new row in
    // CAPABILITY_FLAGS.
    for (const auto& [key, flag] : CAPABILITY_FLAGS) {
        WriteIfSet(out, key, capabilities.*flag);
    }
    out["supportedTimeTravelRecordPointTypes"] = ListOrEmpty(
        capabilities.supportedTimeTravelRecordPointTypes, [](const std::string& type) { return type; });
    return out;
}

std::optional<nlohmann::json> PresentationHintToJson(const VariablePresentationHint& hint)
{
    nlohmann::json out;
    WriteKnownNameIfSet(out, "kind", VariableKindNames, hint.kind);
    if (hint.attributes) {
        // Position i of the list stays position i in JSON, so a gap before a written
        // attribute is kept as null.
        for (size_t i = 0; i < hint.attributes->size(); ++i) {
            // Example: three attributes whose second has no text give [t0, null, t2]. If the third
            // had no text instead, the array would be [t0, t1] with no trailing null. If no
            // attribute has a text, no "attributes" key is written at all.
            if (std::optional<std::string> name = VariableAttributeNames.NameOf((*hint.attributes)[i])) {
                // Indexing a null or array nlohmann value by position turns it into an array and
                // pads any skipped positions with null before the assignment.
                out["attributes"][i] = std::move(*name);
            }
        }
    }
    WriteKnownNameIfSet(out, "visibility", VariableVisibilityNames, hint.visibility);
    return out;
}

std::optional<nlohmann::json> ModuleToJson(const Module& module)
{
    nlohmann::json out;
    // id and name are always written, so a module always yields an object; the remaining members
    // are omitted when unset.
    out["id"] = module.id;
    out["name"] = module.name;
    WriteIfSet(out, "path", module.path);
    WriteIfSet(out, "isOptimized", module.isOptimized);
    WriteIfSet(out, "isUserCode", module.isUserCode);
    WriteIfSet(out, "version", module.version);
    WriteIfSet(out, "symbolStatus", module.symbolStatus);
    WriteIfSet(out, "symbolFilePath", module.symbolFilePath);
    WriteIfSet(out, "dateTimeStamp", module.dateTimeStamp);
    WriteIfSet(out, "addressRange", module.addressRange);
    return out;
}

std::optional<nlohmann::json> SourceToJson(const Source& source)
{
    nlohmann::json out;
    WriteIfSet(out, "name", source.name);
    WriteIfSet(out, "path", source.path);
    WriteIfSet(out, "sourceReference", source.sourceReference);
    WriteNameIfSet(out, "presentationHint", SourcePresentationHintNames, source.presentationHint);
    WriteIfSet(out, "origin", source.origin);
    // Child sources recurse through this same writer, one call per nesting level.
    WriteListIfSet(out, "sources", source.sources, SourceToJson);
    if (source.adapterData) {
        // any_cast to a const reference reads the stored JSON in place, and the value is then
        // copied into the output.
        out["adapterData"] = std::any_cast<const nlohmann::json&>(*source.adapterData);
    }
    WriteListIfSet(out, "checksums", source.checksums, ChecksumToJson);
    return out;
}

std::optional<nlohmann::json> MessageToJson(const Message& message)
{
    nlohmann::json out;
    // id and format are required and are written even when they are zero or empty.
    out["id"] = message.id;
    out["format"] = message.format;
    // variables holds a single name/value pair and is written as a one-entry object. For example,
    // the pair ("name", "x") gives "variables": {"name": "x"}.
    if (message.variables) {
        nlohmann::json variables = nlohmann::json::object();
        variables[message.variables->first] = message.variables->second;
        out["variables"] = std::move(variables);
    }
    WriteIfSet(out, "sendTelemetry", message.sendTelemetry);
    WriteIfSet(out, "showUser", message.showUser);
    WriteIfSet(out, "url", message.url);
    WriteIfSet(out, "urlLabel", message.urlLabel);
    return out;
}

nlohmann::json BreakpointToJson(const Breakpoint& breakpoint)
{
    nlohmann::json out;
    // verified is always written, so every breakpoint is an object. The source, when set, is
    // converted by SourceToJson.
    out["verified"] = breakpoint.verified;
    WriteIfSet(out, "id", breakpoint.id);
    WriteIfSet(out, "message", breakpoint.message);
    WriteIfSet(out, "source", breakpoint.source, SourceToJson);
    WriteIfSet(out, "line", breakpoint.line);
    WriteIfSet(out, "column", breakpoint.column);
    WriteIfSet(out, "endLine", breakpoint.endLine);
    WriteIfSet(out, "endColumn", breakpoint.endColumn);
    WriteIfSet(out, "instructionReference", breakpoint.instructionReference);
    WriteIfSet(out, "offset", breakpoint.offset);
    return out;
}

nlohmann::json BreakpointLocationToJson(const BreakpointLocation& location)
{
    nlohmann::json out;
    // line is the only required key; column and the end position follow only when they are set.
    out["line"] = location.line;
    WriteIfSet(out, "column", location.column);
    WriteIfSet(out, "endLine", location.endLine);
    WriteIfSet(out, "endColumn", location.endColumn);
    return out;
}

nlohmann::json DataBreakpointToJson(const DataBreakpoint& dataBreakpoint)
{
    nlohmann::json out;
    // dataId is always written. Here accessType must be set, whereas the setDataBreakpoints reader
    // leaves it unset when the key is absent.
    out["dataId"] = dataBreakpoint.dataId;
    WriteIfSet(out, "condition", dataBreakpoint.condition);
    WriteKnownName(out, "accessType", DataBreakpointAccessTypeNames, dataBreakpoint.accessType.value());
    return out;
}

nlohmann::json StackFrameToJson(const StackFrame& frame)
{
    nlohmann::json out;
    // id, name, line and column are always written. The source reuses SourceToJson, and the
    // presentation hint goes through the stack-frame name table only when set.
    out["id"] = frame.id;
    out["name"] = frame.name;
    out["line"] = frame.line;
    out["column"] = frame.column;
    WriteIfSet(out, "source", frame.source, SourceToJson);
    WriteIfSet(out, "endLine", frame.endLine);
    WriteIfSet(out, "endColumn", frame.endColumn);
    WriteIfSet(out, "instructionPointerReference", frame.instructionPointerReference);
    WriteIfSet(out, "moduleId", frame.moduleId);
    WriteNameIfSet(out, "presentationHint", StackFramePresentationHintNames, frame.presentationHint);
    return out;
}

nlohmann::json ThreadToJson(const Thread& thread)
{
    nlohmann::json out;
    // Both fields are required, so a thread is always written as an object with id and name.
    out["id"] = thread.id;
    out["name"] = thread.name;
    return out;
}

nlohmann::json ScopeToJson(const Scope& scope)
{
    nlohmann::json out;
    out["name"] = scope.name;
    out["variablesReference"] = scope.variablesReference;
    out["expensive"] = scope.expensive;
    // presentationHint is written as stored, without going through a name table.
    WriteIfSet(out, "presentationHint", scope.presentationHint);
    return out;
}

nlohmann::json VariableToJson(const Variable& variable)
{
    nlohmann::json out;
    // name, value and variablesReference always appear; declaredSource reuses SourceToJson.
    out["name"] = variable.name;
    out["value"] = variable.value;
    out["variablesReference"] = variable.variablesReference;
    WriteIfSet(out, "type", variable.type);
    WriteIfSet(out, "evaluateName", variable.evaluateName);
    WriteIfSet(out, "namedVariables", variable.namedVariables);
    WriteIfSet(out, "indexedVariables", variable.indexedVariables);
    WriteIfSet(out, "memoryReference", variable.memoryReference);
    WriteIfSet(out, "declaredLine", variable.declaredLine);
    WriteIfSet(out, "declaredSource", variable.declaredSource, SourceToJson);
    WriteIfSet(out, "isVarCreated", variable.isVarCreated);
    WriteIfSet(out, "memoryAddress", variable.memoryAddress);
    return out;
}

nlohmann::json DisassembledInstructionToJson(const DisassembledInstruction& instruction)
{
    nlohmann::json out;
    out["address"] = instruction.address;
    out["instruction"] = instruction.instruction;
    WriteIfSet(out, "instructionBytes", instruction.instructionBytes);
    WriteIfSet(out, "symbol", instruction.symbol);
    // The instruction's source is written under the key "location" through SourceToJson.
    WriteIfSet(out, "location", instruction.location, SourceToJson);
    WriteIfSet(out, "line", instruction.line);
    WriteIfSet(out, "column", instruction.column);
    WriteIfSet(out, "endLine", instruction.endLine);
    WriteIfSet(out, "endColumn", instruction.endColumn);
    return out;
}

nlohmann::json RecordPointToJson(const RecordPoint& recordPoint)
{
    nlohmann::json out;
    // All three RecordPoint fields are written unconditionally, so the output mirrors the struct
    // one to one.
    out["id"] = recordPoint.id;
    out["dateTimeStamp"] = recordPoint.dateTimeStamp;
    out["type"] = recordPoint.type;
    return out;
}

}  // namespace Dap::Protocol

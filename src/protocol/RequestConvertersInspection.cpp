// Inspection (stackTrace, threads, scopes, the three variables commands, setVariable,
// evaluate, disassemble, debugInConsole) and memory (readMemory, writeMemory).
#include "protocol/RequestReaders.h"

namespace Dap {

using namespace Protocol;
using namespace RequestReaders;
using nlohmann::json;

namespace {

// A format value sets the format; only an object's "hex" is read from it.
void ReadValueFormat(const json& in, std::optional<ValueFormat>& out)
{
    if (IsPresent(in, "format")) {
        // emplace() replaces any earlier format with a default one before hex is read, so a format
        // object without hex still sets format with hex at its default.
        ReadIfPresent(in.at("format"), "hex", out.emplace().hex);
    }
}

// The three variables commands share this converter and ParseVariablesArguments, so each accepts
// the same keys and needs only variablesReference.
template <typename RequestT>
std::unique_ptr<Request> ToVariablesKindRequest(const json& message, const char* function, const char* baseInfoText)
{
    return Convert<RequestT>(message, function, baseInfoText,
        Required{"not find arguments or variables in json, json is:", {"variablesReference"}},
        [](RequestT& request, const json& message) {
            // The whole arguments member is replaced by the parsed record, so no earlier value of
            // any field survives.
            request.arguments = RequestManager::ParseVariablesArguments(message);
        });
}

}  // namespace

std::unique_ptr<Request> RequestManager::ToStackTraceRequest(const json& message)
{
    return Convert<StackTraceRequest>(message, "ToStackTraceRequest", "to stackTrace request failed in json, json is:",
        Required{"not find arguments or threadId in json, json is:", {"threadId"}},
        [](StackTraceRequest& request, const json& message) {
            const json& in = message.at("arguments");
            StackTraceArguments& out = request.arguments;
            // threadId is the only required key; startFrame and levels stay unset when absent or
            // null.
            out.threadId = ReadInt64(in.at("threadId"));
            ReadIfPresent(in, "startFrame", out.startFrame);
            ReadIfPresent(in, "levels", out.levels);
            if (IsPresent(in, "format")) {
                // Any value sets the format; hex is not read for a stack frame.
                const json& format = in.at("format");
                // emplace() runs before any key is read, so an empty format object still yields a
                // default StackFrameFormat.
                StackFrameFormat& frameFormat = out.format.emplace();
                ReadIfPresent(format, "parameters", frameFormat.parameters);
                ReadIfPresent(format, "parameterTypes", frameFormat.parameterTypes);
                ReadIfPresent(format, "parameterNames", frameFormat.parameterNames);
                ReadIfPresent(format, "parameterValues", frameFormat.parameterValues);
                ReadIfPresent(format, "line", frameFormat.line);
                ReadIfPresent(format, "module", frameFormat.module);
                ReadIfPresent(format, "includeAll", frameFormat.includeAll);
            }
        });
}

std::unique_ptr<Request> RequestManager::ToThreadsRequest(const json& message)
{
    // threads takes no arguments: the empty lambda reads nothing and Required{} names no keys, so
    // any arguments sent are ignored.
    return Convert<ThreadsRequest>(message, "ToThreadsRequest", "to threads request failed in json, json is:",
        Required{}, [](ThreadsRequest&, const json&) {});
}

std::unique_ptr<Request> RequestManager::ToScopesRequest(const json& message)
{
    return Convert<ScopesRequest>(message, "ToScopesRequest", "to scopes request failed in json, json is:",
        Required{"not find arguments or frameId in json, json is:", {"frameId"}},
        [](ScopesRequest& request, const json& message) {
            // frameId is the single required key and the only one read.
            request.arguments.frameId = ReadInt64(message.at("arguments").at("frameId"));
        });
}

std::unique_ptr<Request> RequestManager::ToVariablesRequest(const json& message)
{
    return ToVariablesKindRequest<VariablesRequest>(message, "ToVariablesRequest",
        "to variables request failed in json, json is:");
}

std::unique_ptr<Request> RequestManager::ToVariablesExpandRequest(const json& message)
{
    return ToVariablesKindRequest<VariablesExpandRequest>(message, "ToVariablesExpandRequest",
        "to expand variables request failed in json, json is:");
}

std::unique_ptr<Request> RequestManager::ToPreVariables(const json& message)
{
    return ToVariablesKindRequest<PreVariablesRequest>(message, "ToPreVariables",
        "to pre variables request failed in json, json is:");
}

// A filter name outside the table leaves filter unset.
VariablesArguments RequestManager::ParseVariablesArguments(const json& json)
{
    // Takes the whole message, not its arguments, and reaches arguments through ArgumentsOf;
    // ToVariablesKindRequest passes the message straight in.
    const nlohmann::json& in = ArgumentsOf(json);
    VariablesArguments out;
    // variablesReference is read with at(), which throws out_of_range when it is missing; start,
    // count, filter and format are optional.
    out.variablesReference = ReadInt64(in.at("variablesReference"));
    ReadIfPresent(in, "start", out.start);
    ReadIfPresent(in, "count", out.count);
    ReadNameIfPresent(in, "filter", VariablesFilterNames, out.filter);
    // Same format handling as setVariable: a present format sets the member even when it holds no
    // hex.
    ReadValueFormat(in, out.format);
    return out;
}

std::unique_ptr<Request> RequestManager::ToSetVariableRequest(const json& message)
{
    // All of variablesReference, name and value are listed as required and read with at(); format
    // is the only optional key.
    return Convert<SetVariableRequest>(message, "ToSetVariableRequest", "to setVariable request failed in json, json is:",
        Required{"not find necessary arguments in json, json is:", {"variablesReference", "name", "value"}},
        [](SetVariableRequest& request, const json& message) {
            const json& in = message.at("arguments");
            SetVariableArguments& out = request.arguments;
            out.variablesReference = ReadInt64(in.at("variablesReference"));
            out.name = Read<std::string>(in.at("name"));
            out.value = Read<std::string>(in.at("value"));
            ReadValueFormat(in, out.format);
        });
}

std::unique_ptr<Request> RequestManager::ToDisassembleRequest(const json& message)
{
    // This Required carries a second log text, worded for a missing key, next to the one for
    // missing arguments.
    return Convert<DisassembleRequest>(message, "ToDisassembleRequest", "to DisassembleRequest failed in json, json is:",
        Required{"not find arguments in DisassembleRequest json, json is:", {"memoryReference", "instructionCount"},
            "not find some necessary arguments in DisassembleRequest json, json is:"},
        [](DisassembleRequest& request, const json& message) {
            const json& in = message.at("arguments");
            DisassembleArguments& out = request.arguments;
            out.memoryReference = Read<std::string>(in.at("memoryReference"));
            out.instructionCount = ReadInt64(in.at("instructionCount"));
            // instructionOffset and offset are separate optional keys, each read on its own, so
            // either, both or neither may be set.
            ReadIfPresent(in, "instructionOffset", out.instructionOffset);
            ReadIfPresent(in, "offset", out.offset);
            ReadIfPresent(in, "resolveSymbols", out.resolveSymbols);
        });
}

// "context" counts when the key is there at all, so a null context is a type error;
// "format" counts only as an object holding "hex".
std::unique_ptr<Request> RequestManager::ToEvaluateRequest(const json& message)
{
    // Only expression is required; frameId, context and format are read after it and each may be
    // absent.
    return Convert<EvaluateRequest>(message, "ToEvaluateRequest", "to EvaluateRequest failed in json, json is:",
        Required{"not find arguments in EvaluateRequest json, json is:", {"expression"},
            "not find some necessary arguments in EvaluateRequest json, json is:"},
        [](EvaluateRequest& request, const json& message) {
            const json& in = message.at("arguments");
            EvaluateArguments& out = request.arguments;
            out.expression = Read<std::string>(in.at("expression"));
            ReadIfPresent(in, "frameId", out.frameId);
            // context is assigned the optional that ReadName returns, so a name outside
            // EvaluateContextNames leaves context empty instead of throwing as an unknown stepping
            // granularity does.
            if (in.contains("context")) {
                out.context = ReadName(in.at("context"), EvaluateContextNames);
            }
            // Unlike ReadValueFormat, a format that is empty, is not an object, or lacks hex
            // leaves format unset here.
            if (in.contains("format") && in.at("format").is_object() && in.at("format").contains("hex")) {
                // A hex that is present but null still sets format, with hex left at its default.
                ReadIfPresent(in.at("format"), "hex", out.format.emplace().hex);
            }
        });
}

std::unique_ptr<Request> RequestManager::ToDebugInConsoleRequest(const json& message)
{
    return Convert<DebugInConsoleRequest>(message, "ToDebugInConsoleRequest",
        "to DebugInConsoleRequest failed in json, json is:",
        Required{"not find arguments in DebugInConsoleRequest json, json is:", {"debugCommand"},
            "not find some necessary arguments in DebugInConsoleRequest json, json is:"},
        [](DebugInConsoleRequest& request, const json& message) {
            // debugCommand is the only key read; it is kept as the text sent, with nothing parsed
            // here.
            request.arguments.debugCommand = Read<std::string>(message.at("arguments").at("debugCommand"));
        });
}

std::unique_ptr<Request> RequestManager::ToReadMemoryRequest(const json& message)
{
    return Convert<ReadMemoryRequest>(message, "ToReadMemoryRequest", "to ReadMemoryRequest failed in json, json is:",
        Required{"not find arguments in ReadMemoryRequest json, json is:", {"memoryReference", "count"},
            "not find some necessary arguments in ReadMemoryRequest json, json is:"},
        [](ReadMemoryRequest& request, const json& message) {
            const json& in = message.at("arguments");
            request.arguments.memoryReference = Read<std::string>(in.at("memoryReference"));
            // memoryReference stays a text and count goes through ReadInt64; offset is optional.
            request.arguments.count = ReadInt64(in.at("count"));
            ReadIfPresent(in, "offset", request.arguments.offset);
        });
}

std::unique_ptr<Request> RequestManager::ToWriteMemoryRequest(const json& message)
{
    return Convert<WriteMemoryRequest>(message, "ToWriteMemoryRequest", "to WriteMemoryRequest failed in json, json is:",
        Required{"not find arguments in WriteMemoryRequest json, json is:", {"memoryReference", "data"},
            "not find some necessary arguments in WriteMemoryRequest json, json is:"},
        [](WriteMemoryRequest& request, const json& message) {
            const json& in = message.at("arguments");
            WriteMemoryArguments& out = request.arguments;
            out.memoryReference = Read<std::string>(in.at("memoryReference"));
            // data is stored as the text received; nothing here decodes it or checks it against
            // offset or allowPartial.
            out.data = Read<std::string>(in.at("data"));
            ReadIfPresent(in, "offset", out.offset);
            ReadIfPresent(in, "allowPartial", out.allowPartial);
        });
}

}  // namespace Dap

// Breakpoints and watchpoints that LLDB adds or removes, and the modules it loads,
// as the client hears of them. Breakpoints made outside the breakpoint requests
// (console commands, for example) are classified by LLDB's own description text
// and recorded in the debugger's id maps, so that their stops get the right reason
// and a later request of their kind deletes them.
#include <map>

#include "common/CommonUtils.h"
#include "common/Log.h"
#include "debugger/lldbapi/BreakpointPlacement.h"
#include "debugger/lldbapi/ExceptionFunctions.h"
#include "debugger/lldbapi/FileSpecPath.h"
#include "debugger/lldbapi/LLDBApiEventHandler.h"

namespace Dap {
namespace {

using Protocol::EventReason;

const std::string FILE_MARKER = "file =";
const std::string LINE_MARKER = "line =";
const std::string NAME_MARKER = "name = '";
const std::string ADDRESS_MARKER = "address =";
const std::string TYPE_MARKER = "type = ";
// LLDB's verbose watchpoint description names the watched expression after this text.
const std::string WATCHPOINT_EXPRESSION_MARKER = "watchpoint spec = '";
const std::string EXCEPTION_BREAKPOINT_TEXT = "Exception breakpoint";
const std::string SOURCE_BREAKPOINT_TEXT = "Breakpoint";
const std::string FUNCTION_BREAKPOINT_TEXT = "Function Breakpoint";
const std::string INSTRUCTION_BREAKPOINT_TEXT = "Instruction Breakpoint";
const std::string DATA_BREAKPOINT_TEXT = "Data Breakpoint";

constexpr uint32_t ALL_SYMBOL_CONTEXT = 127;
constexpr uint32_t READ_AND_EXECUTE = lldb::ePermissionsReadable | lldb::ePermissionsExecutable;
constexpr int ADDRESS_DIGITS = 16;
// LLDB found, set or lost locations of a breakpoint: a module was loaded or unloaded, the program started.
constexpr uint32_t PLACEMENT_EVENTS = lldb::eBreakpointEventTypeLocationsAdded |
    lldb::eBreakpointEventTypeLocationsRemoved | lldb::eBreakpointEventTypeLocationsResolved;

const std::map<uint32_t, const char*> BREAKPOINT_EVENT_NAMES = {
    {lldb::eBreakpointEventTypeInvalidType, "eBreakpointEventTypeInvalidType"},
    {lldb::eBreakpointEventTypeAdded, "eBreakpointEventTypeAdded"},
    {lldb::eBreakpointEventTypeRemoved, "eBreakpointEventTypeRemoved"},
    {lldb::eBreakpointEventTypeLocationsAdded, "eBreakpointEventTypeLocationsAdded"},
    {lldb::eBreakpointEventTypeLocationsRemoved, "eBreakpointEventTypeLocationsRemoved"},
    {lldb::eBreakpointEventTypeLocationsResolved, "eBreakpointEventTypeLocationsResolved"},
    {lldb::eBreakpointEventTypeEnabled, "eBreakpointEventTypeEnabled"},
    {lldb::eBreakpointEventTypeDisabled, "eBreakpointEventTypeDisabled"},
    {lldb::eBreakpointEventTypeCommandChanged, "eBreakpointEventTypeCommandChanged"},
    {lldb::eBreakpointEventTypeConditionChanged, "eBreakpointEventTypeConditionChanged"},
    {lldb::eBreakpointEventTypeIgnoreChanged, "eBreakpointEventTypeIgnoreChanged"},
    {lldb::eBreakpointEventTypeThreadChanged, "eBreakpointEventTypeThreadChanged"},
    {lldb::eBreakpointEventTypeAutoContinueChanged, "eBreakpointEventTypeAutoContinueChanged"}};

const std::map<uint32_t, const char*> WATCHPOINT_EVENT_NAMES = {
    {lldb::eWatchpointEventTypeInvalidType, "eWatchpointEventTypeInvalidType"},
    {lldb::eWatchpointEventTypeAdded, "eWatchpointEventTypeAdded"},
    {lldb::eWatchpointEventTypeRemoved, "eWatchpointEventTypeRemoved"},
    {lldb::eWatchpointEventTypeEnabled, "eWatchpointEventTypeEnabled"},
    {lldb::eWatchpointEventTypeDisabled, "eWatchpointEventTypeDisabled"},
    {lldb::eWatchpointEventTypeCommandChanged, "eWatchpointEventTypeCommandChanged"},
    {lldb::eWatchpointEventTypeConditionChanged, "eWatchpointEventTypeConditionChanged"},
    {lldb::eWatchpointEventTypeIgnoreChanged, "eWatchpointEventTypeIgnoreChanged"},
    {lldb::eWatchpointEventTypeThreadChanged, "eWatchpointEventTypeThreadChanged"},
    {lldb::eWatchpointEventTypeTypeChanged, "eWatchpointEventTypeTypeChanged"}};

const std::map<uint32_t, const char*> TARGET_EVENT_NAMES = {
    {lldb::SBTarget::eBroadcastBitBreakpointChanged, "eBroadcastBitBreakpointChanged"},
    {lldb::SBTarget::eBroadcastBitModulesLoaded, "eBroadcastBitModulesLoaded"},
    {lldb::SBTarget::eBroadcastBitModulesUnloaded, "eBroadcastBitModulesUnloaded"},
    {lldb::SBTarget::eBroadcastBitWatchpointChanged, "eBroadcastBitWatchpointChanged"},
    {lldb::SBTarget::eBroadcastBitSymbolsLoaded, "eBroadcastBitSymbolsLoaded"}};

const std::map<BreakpointType, std::string> CLASS_MESSAGES = {{SOURCE_BREAKPOINT, SOURCE_BREAKPOINT_TEXT},
    {FUNCTION_BREAKPOINT, FUNCTION_BREAKPOINT_TEXT}, {EXCEPTION_BREAKPOINT, EXCEPTION_BREAKPOINT_TEXT},
    {INSTRUCTION_BREAKPOINT, INSTRUCTION_BREAKPOINT_TEXT}};

std::string EventTypeName(const std::map<uint32_t, const char*>& names, uint32_t type, const char* unknown)
{
    auto found = names.find(type);
    return found != names.end() ? found->second : unknown;
}

std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

std::string AddressText(lldb::addr_t address)
{
    return address == LLDB_INVALID_ADDRESS ? "-" : CommonUtils::ToHexString(address, ADDRESS_DIGITS, false);
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// A compile unit's file without a directory or a name still gives a path.
std::string CompileUnitPath(lldb::SBFileSpec file)
{
    const std::string directory = Text(file.GetDirectory());
    const std::string name = Text(file.GetFilename());
    const std::string path = directory.empty() || name.empty() ? directory + name : directory + "/" + name;
    return CommonUtils::ReplaceAll(path, "\\", "/");
}

}  // namespace

BreakpointType LLDBApiEventHandler::GetBreakpointClass(const std::string& description)
{
    auto contains = [&description](const std::string& marker) { return description.find(marker) != std::string::npos; };
    if (contains(FILE_MARKER) && contains(LINE_MARKER)) {
        return SOURCE_BREAKPOINT;
    }
    if (ExceptionFunctions::NamedIn(description)) {
        return EXCEPTION_BREAKPOINT;
    }
    if (contains(NAME_MARKER) && !contains(EXCEPTION_BREAKPOINT_TEXT)) {
        return FUNCTION_BREAKPOINT;
    }
    if (contains(ADDRESS_MARKER)) {
        return INSTRUCTION_BREAKPOINT;
    }
    return contains(EXCEPTION_BREAKPOINT_TEXT) ? EXCEPTION_BREAKPOINT : UNKNOWN_BREAKPOINT;
}

// The word after the type marker: "r" read, "w" or "m" (LLDB's write watchpoints stop
// when the value is modified) write, "rw", "rm" and the rest both. A description without
// the marker says nothing about the access type.
std::optional<Protocol::DataBreakpointAccessType> LLDBApiEventHandler::GetWatchpointAccessType(
    const std::string& description)
{
    const size_t marker = description.find(TYPE_MARKER);
    if (marker == std::string::npos || marker + TYPE_MARKER.size() >= description.size()) {
        return std::nullopt;
    }
    const size_t start = marker + TYPE_MARKER.size();
    const std::string type = description.substr(start, description.find_first_of(" \n", start) - start);
    if (type == "r") {
        return Protocol::DataBreakpointAccessType::READ;
    }
    if (type == "w" || type == "m") {
        return Protocol::DataBreakpointAccessType::WRITE;
    }
    return Protocol::DataBreakpointAccessType::READ_WRITE;
}

std::string LLDBApiEventHandler::GetTextBetween(const std::string& text, const std::string& start,
    const std::string& end)
{
    const size_t found = text.find(start);
    if (found == std::string::npos) {
        return "";
    }
    const std::string rest = text.substr(found + start.size());
    return rest.substr(0, rest.find(end));
}

// An added or a removed breakpoint is reported, and a changed placement of one of the
// client's breakpoints; other changes are only logged.
void LLDBApiEventHandler::HandleBreakpointEvent(const lldb::SBEvent& event)
{
    LOGI("A breakpoint event occurred!");
    const lldb::BreakpointEventType type = lldb::SBBreakpoint::GetBreakpointEventTypeFromEvent(event);
    lldb::SBBreakpoint breakpoint = lldb::SBBreakpoint::GetBreakpointFromEvent(event);
    if (type == lldb::eBreakpointEventTypeAdded) {
        ReportBreakpoint(breakpoint, EventReason::NEW);
    } else if (type == lldb::eBreakpointEventTypeRemoved) {
        ReportBreakpoint(breakpoint, EventReason::REMOVED);
    } else if ((type & PLACEMENT_EVENTS) != 0) {
        ReportPlacement(breakpoint);
    }
    LOGI("Breakpoint event handle finished, event type is ",
        EventTypeName(BREAKPOINT_EVENT_NAMES, type, "UnKnownBreakpointEvent"));
}

void LLDBApiEventHandler::HandleWatchpointEvent(const lldb::SBEvent& event)
{
    LOGI("A Watchpoint event occurred!");
    const lldb::WatchpointEventType type = lldb::SBWatchpoint::GetWatchpointEventTypeFromEvent(event);
    lldb::SBWatchpoint watchpoint = lldb::SBWatchpoint::GetWatchpointFromEvent(event);
    if (type == lldb::eWatchpointEventTypeAdded) {
        ReportWatchpoint(watchpoint, EventReason::NEW);
    } else if (type == lldb::eWatchpointEventTypeRemoved) {
        ReportWatchpoint(watchpoint, EventReason::REMOVED);
    }
    LOGI("Watchpoint event handle finished, event type is ",
        EventTypeName(WATCHPOINT_EVENT_NAMES, type, "UnKnownBreakpointEvent"));
}

void LLDBApiEventHandler::HandleTargetEvent(const lldb::SBEvent& event)
{
    LOGI("A target event occurred!");
    if (event.GetType() == lldb::SBTarget::eBroadcastBitModulesLoaded) {
        OnModulesLoaded(event);
    }
    LOGI("Target event handle finished, event type is ",
        EventTypeName(TARGET_EVENT_NAMES, event.GetType(), "UnKnownTargetEvent"));
}

// Only breakpoints made or deleted outside the breakpoint requests are reported: those the
// maps do not know yet (new, while LLDB still has them) or still hold (removed). The client
// knows what its own requests made or deleted from their answers.
void LLDBApiEventHandler::ReportBreakpoint(lldb::SBBreakpoint& breakpoint, Protocol::EventReason reason)
{
    Protocol::BreakpointEvent event;
    CreateBreakpointFromSB(breakpoint, event.body);
    event.body.reason = reason;
    const auto id = static_cast<int32_t>(breakpoint.GetID());
    lldb::SBStream stream;
    breakpoint.GetDescription(stream, true);
    const std::string description = Text(stream.GetData());
    const BreakpointType breakpointClass = GetBreakpointClass(description);
    Protocol::Breakpoint& reported = event.body.breakpoint;
    const std::string name = GetTextBetween(description, NAME_MARKER, "'");
    if (breakpointClass == FUNCTION_BREAKPOINT) {
        reported.source->name = name;
    }
    auto message = CLASS_MESSAGES.find(breakpointClass);
    if (message != CLASS_MESSAGES.end()) {
        reported.message = message->second;
    }
    const std::string path = reported.source->path.value_or("");
    bool outside = false;
    {
        // A request's breakpoint is seen either recorded or, once deleted, gone; never in between.
        std::lock_guard<std::mutex> requestDone(debugger->breakpointRequestMutex);
        const BreakpointType kind = debugger->GetBreakpointType(id);
        const bool exists = debugger->sbTarget.FindBreakpointByID(static_cast<lldb::break_id_t>(id)).IsValid();
        if (reason == EventReason::NEW && kind == UNKNOWN_BREAKPOINT && exists) {
            RecordBreakpoint(breakpointClass, path, name, id, reported.instructionReference.value_or(""));
            outside = true;
        } else if (reason == EventReason::REMOVED && kind != UNKNOWN_BREAKPOINT) {
            ForgetBreakpoint(breakpointClass, id);
            outside = true;
        }
    }
    if (outside) {
        event.seq = debugger->NextSeq();
        debugger->SendEvent(event);
    }
}

// A client's breakpoint is told again when LLDB placed it where the client was not told,
// or no longer places it; the requests tell what they change themselves.
void LLDBApiEventHandler::ReportPlacement(lldb::SBBreakpoint& breakpoint)
{
    const auto id = static_cast<int32_t>(breakpoint.GetID());
    Protocol::BreakpointEvent event;
    event.body.reason = EventReason::CHANGED;
    {
        std::lock_guard<std::mutex> requestDone(debugger->breakpointRequestMutex);
        {
            std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
            auto client = debugger->clientBreakpoints.find(id);
            if (client == debugger->clientBreakpoints.end()) {
                return;
            }
            event.body.breakpoint = client->second.told;
        }
        BreakpointPlacement::Describe(breakpoint, debugger->GetSettings().linesStartAt1 ? 0 : 1, event.body.breakpoint);
        std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
        auto client = debugger->clientBreakpoints.find(id);
        if (client == debugger->clientBreakpoints.end() || client->second.told == event.body.breakpoint) {
            return;
        }
        client->second.told = event.body.breakpoint;
    }
    event.seq = debugger->NextSeq();
    debugger->SendEvent(event);
}

void LLDBApiEventHandler::RecordBreakpoint(BreakpointType breakpointClass, const std::string& path,
    const std::string& name, int32_t id, const std::string& instructionReference)
{
    if (breakpointClass == EXCEPTION_BREAKPOINT) {
        std::lock_guard<std::mutex> lock(debugger->exceptionBreakpointMutex);
        debugger->exceptionBreakpoints.insert(id);
        return;
    }
    std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
    if (breakpointClass == SOURCE_BREAKPOINT) {
        debugger->sourceBreakpoints[path].insert(id);
    } else if (breakpointClass == FUNCTION_BREAKPOINT) {
        debugger->functionBreakpoints[name].insert(id);
    } else if (breakpointClass == INSTRUCTION_BREAKPOINT) {
        debugger->instructionBreakpoints[id] = instructionReference;
    }
}

// Source and function entries stay, also when emptied; an instruction entry keeps an empty
// reference. The id leaves every entry of its map: a breakpoint is added before LLDB resolves
// its location, so it may have been recorded under another path ("??") than it reports now.
void LLDBApiEventHandler::ForgetBreakpoint(BreakpointType breakpointClass, int32_t id)
{
    if (breakpointClass == EXCEPTION_BREAKPOINT) {
        std::lock_guard<std::mutex> lock(debugger->exceptionBreakpointMutex);
        debugger->exceptionBreakpoints.erase(id);
        return;
    }
    std::lock_guard<std::mutex> lock(debugger->breakpointMapMutex);
    debugger->clientBreakpoints.erase(id);
    auto eraseFromAll = [id](std::map<std::string, std::set<int>>& map) {
        for (auto& [key, ids] : map) {
            ids.erase(id);
        }
    };
    if (breakpointClass == SOURCE_BREAKPOINT) {
        eraseFromAll(debugger->sourceBreakpoints);
    } else if (breakpointClass == FUNCTION_BREAKPOINT) {
        eraseFromAll(debugger->functionBreakpoints);
    } else if (breakpointClass == INSTRUCTION_BREAKPOINT) {
        debugger->instructionBreakpoints[id].clear();
    }
}

// A breakpoint whose first location cannot be resolved is still reported, with "??" and line -1.
void LLDBApiEventHandler::CreateBreakpointFromSB(lldb::SBBreakpoint& breakpoint, Protocol::BreakpointEventBody& body)
{
    lldb::SBBreakpointLocation location = breakpoint.GetLocationAtIndex(0);
    lldb::SBAddress address = location.GetAddress();
    lldb::addr_t loadAddress = address.GetLoadAddress(debugger->sbTarget);
    if (loadAddress == LLDB_INVALID_ADDRESS) {
        loadAddress = address.GetFileAddress();
    }
    Protocol::Source source;
    source.name = "??";
    source.path = "??";
    int64_t line = -1;
    lldb::SBSymbolContext context = address.GetSymbolContext(ALL_SYMBOL_CONTEXT);
    if (context.GetCompileUnit().IsValid()) {
        source.path = CompileUnitPath(context.GetCompileUnit().GetFileSpec());
        if (context.GetFunction().IsValid()) {
            source.name = Text(context.GetFunction().GetName());
        }
        line = context.GetLineEntry().GetLine() != 0 ? context.GetLineEntry().GetLine() : -1;
    }
    Protocol::Breakpoint& reported = body.breakpoint;
    reported.verified = breakpoint.IsValid();
    reported.id = breakpoint.GetID();
    reported.source = source;
    reported.line = line;
    reported.instructionReference = CommonUtils::ToHexString(loadAddress, ADDRESS_DIGITS, false);
    const std::string condition = Text(breakpoint.GetCondition());
    if (!condition.empty()) {
        reported.condition = condition;
    }
    body.hitCount = location.GetHitCount();
    body.ignoreCount = location.GetIgnoreCount();
}

// A description that cannot be read leaves the access type unset instead of guessing it.
void LLDBApiEventHandler::CreateBreakpointFromWatchpoint(lldb::SBWatchpoint& watchpoint,
    Protocol::BreakpointEventBody& body)
{
    Protocol::Breakpoint& reported = body.breakpoint;
    reported.verified = watchpoint.IsValid();
    reported.id = watchpoint.GetID();
    reported.message = DATA_BREAKPOINT_TEXT;
    reported.instructionReference = AddressText(watchpoint.GetWatchAddress());
    body.dataBreakpoint = Protocol::DataBreakpoint{};
    body.dataBreakpoint->dataId =
        std::to_string(watchpoint.GetWatchAddress()) + "/" + std::to_string(static_cast<int64_t>(watchpoint.GetWatchSize()));
    const std::string condition = Text(watchpoint.GetCondition());
    if (!condition.empty()) {
        body.dataBreakpoint->condition = condition;
    }
    lldb::SBStream stream;
    const bool described = watchpoint.GetDescription(stream, lldb::eDescriptionLevelVerbose);
    const std::string description = Text(stream.GetData());
    if (described) {
        body.dataBreakpoint->accessType = GetWatchpointAccessType(description);
    }
    body.hitCount = watchpoint.GetHitCount();
    body.ignoreCount = watchpoint.GetIgnoreCount();
    const std::string watched = GetTextBetween(description, WATCHPOINT_EXPRESSION_MARKER, "'");
    if (!watched.empty()) {
        body.description = watched;
    }
}

// Only watchpoints set or deleted outside the data breakpoint requests are reported, as
// breakpoints are. Watchpoint ids are a numbering of their own, so only the watchpoint
// record tells whether one is known.
void LLDBApiEventHandler::ReportWatchpoint(lldb::SBWatchpoint& watchpoint, Protocol::EventReason reason)
{
    Protocol::BreakpointEvent event;
    CreateBreakpointFromWatchpoint(watchpoint, event.body);
    event.body.reason = reason;
    const lldb::watch_id_t id = watchpoint.GetID();
    bool outside = false;
    {
        std::lock_guard<std::mutex> requestDone(debugger->breakpointRequestMutex);
        const bool exists = debugger->sbTarget.FindWatchpointByID(id).IsValid();
        std::lock_guard<std::mutex> lock(debugger->dataBreakpointMutex);
        const bool known = debugger->dataBreakpoints.count(id) != 0;
        if (reason == EventReason::NEW && !known && exists) {
            debugger->dataBreakpoints.insert(id);
            outside = true;
        } else if (reason == EventReason::REMOVED && known) {
            debugger->dataBreakpoints.erase(id);
            outside = true;
        }
    }
    if (outside) {
        event.seq = debugger->NextSeq();
        debugger->SendEvent(event);
    }
}

// One output event per load, one "library-loaded," line per module.
void LLDBApiEventHandler::OnModulesLoaded(const lldb::SBEvent& event)
{
    Protocol::OutputEvent output;
    output.category = Protocol::OutputCategory::CONSOLE;
    output.seq = debugger->NextSeq();
    const uint32_t count = lldb::SBTarget::GetNumModulesFromEvent(event);
    for (uint32_t index = 0; index < count; ++index) {
        lldb::SBModule module = lldb::SBTarget::GetModuleAtIndexFromEvent(index, event);
        output.output += "library-loaded,";
        GetModuleLoadedText(module, output.output);
        output.output += "\n";
    }
    debugger->SendEvent(output);
}

// An unloaded module shows "-" for its addresses.
void LLDBApiEventHandler::GetModuleLoadedText(lldb::SBModule& module, std::string& text)
{
    text += "target-name=" + Quoted(FileSpecPath(module.GetFileSpec())) + ",";
    text += "host-name=" + Quoted(FileSpecPath(module.GetPlatformFileSpec())) + ",";
    const lldb::addr_t header = module.GetObjectFileHeaderAddress().GetLoadAddress(debugger->sbTarget);
    text += "loaded_addr=" + Quoted(AddressText(header));
    for (uint32_t index = 0; index < module.GetNumSections(); ++index) {
        lldb::SBSection section = module.GetSectionAtIndex(index);
        if (section.GetPermissions() != READ_AND_EXECUTE) {
            continue;
        }
        const lldb::addr_t start = section.GetLoadAddress(debugger->sbTarget);
        const std::string range = header == LLDB_INVALID_ADDRESS
            ? "-~-"
            : AddressText(start) + "~" + AddressText(start + section.GetByteSize());
        text += ",codeRange=" + Quoted(range);
        return;
    }
}

}  // namespace Dap

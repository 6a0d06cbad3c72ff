/*
 * Serves "initialize" by converting the request, folding the client's conventions and adapter
 * language into the debugger settings, marking the debugger initialised, starting the LLDB event
 * listener and answering with the capabilities. Capabilities are a fixed set of flags set true,
 * plus time-travel support, exception filters and record point types. The adapter language taken
 * from the adapterID both switches on disassembly source and removes the exception filters, so it
 * must be set before either is read.
 */
#include "debugger/lldbapi/handler/InitializeApiHandler.h"

#include "common/CommonUtils.h"
#include "common/DapParamParser.h"
#include "debugger/TimeTravelDebugManager.h"
#include "debugger/lldbapi/LLDBApiEventHandler.h"
#include "protocol/LifecycleResponses.h"

namespace Dap {
namespace {

constexpr int32_t LANGUAGE_VELTRO = 1;
const char* const EXCEPTION_FILTERS[] = {"catch", "throw"};

}  // namespace

LLDBApiDebugger::ResponsePtr InitializeApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* initialize = TakeRequest<Protocol::InitializeRequest>(std::move(taken));
    if (initialize == nullptr) {
        return Fail<Protocol::InitializeResponse>("ERROR: InitializeRequest Pointer conversion failed.");
    }
    // Arguments are applied and the debugger marked initialised even when the listener then fails
    // to start.
    ApplyInitializeArguments(*initialize);
    debugger->initialized = true;
    // An existing event handler is kept, so a repeated initialize only calls StartListener on it
    // again.
    if (!debugger->eventHandler) {
        debugger->eventHandler = std::make_shared<LLDBApiEventHandler>(debugger);
    }
    if (!debugger->eventHandler->StartListener()) {
        return Fail<Protocol::InitializeResponse>(debugger->eventHandler->ErrorMessage());
    }
    return GenerateSuccessResponse();
}

LLDBApiDebugger::ResponsePtr InitializeApiHandler::GenerateSuccessResponse() const
{
    auto response = std::make_unique<Protocol::InitializeResponse>();
    response->capabilities = GenCapabilities();
    return Succeed(std::move(response));
}

void InitializeApiHandler::ApplyInitializeArguments(const Protocol::InitializeRequest& initialize)
{
    const Protocol::InitializeRequestArguments& args = initialize.arguments;
    // The settings are copied, changed and written back whole; an absent argument keeps the
    // current value, e.g. no linesStartAt1 leaves settings.linesStartAt1 as it was.
    DebuggerSettings settings = debugger->GetSettings();
    settings.linesStartAt1 = args.linesStartAt1.value_or(settings.linesStartAt1);
    settings.columnsStartAt1 = args.columnsStartAt1.value_or(settings.columnsStartAt1);
    settings.supportsRunInTerminalRequest =
        args.supportsRunInTerminalRequest.value_or(settings.supportsRunInTerminalRequest);
    // Must run before the disassemblySource test below, which reads adapterLanguage.
    CheckAdapterLanguage(args.adapterID);
    // Stepping by line entry is set whatever the client asked.
    settings.steppingMode = DebuggerSettings::STEP_BY_LINE_ENTRY;
    if (debugger->adapterLanguage == LANGUAGE_VELTRO) {
        settings.disassemblySource = true;
    }
    debugger->SetSettings(settings);
}

void InitializeApiHandler::CheckAdapterLanguage(const std::string& adapterId)
{
    // Case-insensitive, so an adapterID such as "MyVeltro-dap" matches; an id that does not match
    // leaves adapterLanguage as it was rather than resetting it.
    if (CommonUtils::RegexSearchIgnoreCase(adapterId, ".*(veltro).*")) {
        debugger->adapterLanguage = LANGUAGE_VELTRO;
    }
}

Protocol::Capabilities InitializeApiHandler::GenCapabilities() const
{
    Protocol::Capabilities capabilities;
    // Each listed capability is advertised as true; all others stay unset.
    for (std::optional<bool>* flag : {&capabilities.supportsConfigurationDoneRequest,
             &capabilities.supportsFunctionBreakpoints, &capabilities.supportsConditionalBreakpoints,
             &capabilities.supportsHitConditionalBreakpoints, &capabilities.supportsSetVariable,
             &capabilities.supportTerminateDebuggee, &capabilities.supportsDataBreakpoints,
             &capabilities.supportsReadMemoryRequest, &capabilities.supportsWriteMemoryRequest,
             &capabilities.supportsDisassembleRequest, &capabilities.supportsSteppingGranularity,
             &capabilities.supportsInstructionBreakpoints, &capabilities.supportsSetExecutionPoint}) {
        *flag = true;
    }
    // Time travel is advertised only when the parameter parser reports exactly 1.
    capabilities.supportsTimeTravelDebugging = DapParamParser::GetInstance().GetTTD() == 1;
    capabilities.exceptionBreakpointFilters = GenExceptionBreakpointFilters();
    // Without a time-travel manager the list of record point types is empty.
    capabilities.supportedTimeTravelRecordPointTypes = debugger->timeTravelManager
        ? debugger->timeTravelManager->GetRecordPointTypes()
        : std::vector<std::string>{};
    return capabilities;
}

// Clients of the maker's language have no C++ exceptions to catch.
std::vector<Protocol::ExceptionBreakpointsFilter> InitializeApiHandler::GenExceptionBreakpointFilters() const
{
    std::vector<Protocol::ExceptionBreakpointsFilter> filters;
    if (debugger->adapterLanguage == LANGUAGE_VELTRO) {
        return filters;
    }
    for (const char* name : EXCEPTION_FILTERS) {
        Protocol::ExceptionBreakpointsFilter filter;
        filter.filter = name;
        // E.g. "throw" gets the label "catch throw"; both filters start off.
        filter.label = std::string("catch ") + name;
        filter.default_ = false;
        filters.push_back(filter);
    }
    return filters;
}

}  // namespace Dap

// LLDB's own error reports. LLDB hands them to the listeners of its debugger when one
// listens, and writes them to its error stream otherwise, where the client never reads
// them. Those LLDB makes while it decides about a stop (a breakpoint condition it could
// not evaluate, for which it stops so that the user sees why) reach the client before
// that stop; the others are logged.
#include <string>

#include "common/Log.h"
#include "debugger/lldbapi/LLDBApiEventHandler.h"

namespace Dap {
namespace {

std::string StringAt(const lldb::SBStructuredData& data, const char* key)
{
    lldb::SBStructuredData value = data.GetValueForKey(key);
    const size_t length = value.GetStringValue(nullptr, 0);
    std::string text(length + 1, '\0');
    text.resize(value.GetStringValue(text.data(), text.size()));
    return text;
}

// As LLDB writes it to its error stream: "error: " and the message, as a line.
std::string TextOfReport(const lldb::SBEvent& event)
{
    lldb::SBStructuredData report = lldb::SBDebugger::GetDiagnosticFromEvent(event);
    std::string text = StringAt(report, "type") + ": " + StringAt(report, "message");
    if (text.back() != '\n') {
        text += '\n';
    }
    return text;
}

}  // namespace

bool LLDBApiEventHandler::ListenForErrorReports(lldb::SBListener& listener)
{
    return listener.StartListeningForEvents(debugger->sbDebugger.GetBroadcaster(),
               lldb::SBDebugger::eBroadcastBitError) != 0;
}

bool LLDBApiEventHandler::IsErrorReport(const lldb::SBEvent& event)
{
    return lldb::SBDebugger::GetDiagnosticFromEvent(event).IsValid();
}

// LLDB makes them while the listener takes the stop's event, so they wait behind it.
void LLDBApiEventHandler::SendErrorReportsOfStop()
{
    lldb::SBListener listener = debugger->sbDebugger.GetListener();
    lldb::SBBroadcaster broadcaster = debugger->sbDebugger.GetBroadcaster();
    lldb::SBEvent report;
    while (listener.GetNextEventForBroadcasterWithType(broadcaster, lldb::SBDebugger::eBroadcastBitError, report)) {
        SendOutputEvent(Protocol::OutputCategory::CONSOLE, TextOfReport(report));
    }
}

void LLDBApiEventHandler::LogErrorReport(const lldb::SBEvent& event)
{
    LOGW("LLDB reports: ", TextOfReport(event));
}

}  // namespace Dap

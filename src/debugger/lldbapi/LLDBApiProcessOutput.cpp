// The debuggee's standard output and error. LLDB keeps what the program writes until
// it is read; the listener reads it as it arrives and sends it on as "output" events,
// so that LLDB holds none of it however much the program writes.
#include <string>
#include <utility>

#include "common/CommonUtilsEncoding.h"
#include "debugger/lldbapi/LLDBApiEventHandler.h"

namespace Dap {
namespace {

constexpr size_t READ_SIZE = 64 * 1024;

}  // namespace

void LLDBApiEventHandler::SendProcessOutput(const lldb::SBProcess& process, Protocol::OutputCategory category)
{
    const bool isError = category == Protocol::OutputCategory::STDERR;
    std::string& carried = isError ? carriedStderr : carriedStdout;
    std::string chunk(READ_SIZE, '\0');
    while (true) {
        const size_t got =
            isError ? process.GetSTDERR(chunk.data(), chunk.size()) : process.GetSTDOUT(chunk.data(), chunk.size());
        if (got == 0) {
            return;
        }
        // A character cut by the read goes out whole with the next piece.
        carried.append(chunk.data(), got);
        const size_t complete = CommonUtils::GetCompleteUtf8Length(carried);
        SendOutputEvent(category, carried.substr(0, complete));
        carried.erase(0, complete);
    }
}

// What the program wrote last, read before its exit is reported; a character it left
// incomplete goes out as it is.
void LLDBApiEventHandler::SendLastProcessOutput(const lldb::SBProcess& process)
{
    for (auto category : {Protocol::OutputCategory::STDOUT, Protocol::OutputCategory::STDERR}) {
        SendProcessOutput(process, category);
        std::string& carried = category == Protocol::OutputCategory::STDERR ? carriedStderr : carriedStdout;
        SendOutputEvent(category, std::exchange(carried, std::string()));
    }
}

void LLDBApiEventHandler::SendOutputEvent(Protocol::OutputCategory category, std::string text)
{
    if (text.empty()) {
        return;
    }
    Protocol::OutputEvent output;
    output.category = category;
    output.output = std::move(text);
    output.seq = debugger->NextSeq();
    debugger->SendEvent(output);
}

}  // namespace Dap

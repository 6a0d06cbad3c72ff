// readMemory, writeMemory, debugInConsole and setExecutionPoint: the operations
// on the debuggee's memory and on LLDB's command interpreter.
#include <vector>

#include "common/CommonUtils.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"
#include "protocol/ExecutionRequests.h"
#include "protocol/ExecutionResponses.h"
#include "protocol/InspectionRequests.h"
#include "protocol/InspectionResponses.h"

namespace Dap {
namespace {

// The same width is passed to IsHexNumber when an instruction reference is checked and to
// ToHexString when a read's address is written back, so both use 16 hex digits, enough for a
// 64-bit address.
constexpr int ADDRESS_DIGITS = 16;
// The largest read served: the buffer is allocated before LLDB is asked.
constexpr int64_t MAX_READ_COUNT = int64_t{1} << 24;

// A null text becomes an empty string, because a std::string must not be built from a null
// pointer.
std::string ErrorText(const lldb::SBError& error)
{
    const char* text = error.GetCString();
    return text != nullptr ? text : "";
}

// A client text inside double quotes of an LLDB command line: only '"' and '\'
// are special there.
std::string QuoteArgument(const std::string& text)
{
    // Each '"' and '\' gets a backslash before it, then the whole text is wrapped in quotes: a"b\c
    // becomes "a\"b\\c".
    std::string quoted = "\"";
    for (char character : text) {
        if (character == '"' || character == '\\') {
            quoted += '\\';
        }
        quoted += character;
    }
    return quoted + "\"";
}

// The "thread jump" line, or "" with the refusal in message.
std::string JumpCommand(const Protocol::SetExecutionPointArguments& args, std::string& message)
{
    // An instruction reference is used even when a source and line are also sent. It is checked
    // with IsHexNumber before it is appended unquoted to the command line.
    if (args.instructionReference) {
        if (!CommonUtils::IsHexNumber(*args.instructionReference, ADDRESS_DIGITS)) {
            message = "ERROR: Invalid instruction reference.";
            return "";
        }
        return "thread jump -r -a " + *args.instructionReference;
    }
    // Both the path and the line must be present. The path is quoted, so spaces or quotes in it
    // stay within one argument.
    if (args.sourcePath && args.line) {
        return "thread jump -r -f " + QuoteArgument(*args.sourcePath) + " -l " + std::to_string(*args.line);
    }
    // An empty return is how the caller tells a refusal from a command, since no valid command is
    // empty.
    message = "ERROR: SetExecutionPointRequest has neither source nor instructionReference.";
    return "";
}

}  // namespace

LLDBApiDebugger::ResponsePtr LLDBApiDebugger::ReadMemory(RequestPtr request)
{
    auto response = std::make_unique<Protocol::ReadMemoryResponse>();
    const int seq = static_cast<int>(request->seq);
    const auto* typed = dynamic_cast<const Protocol::ReadMemoryRequest*>(request.get());
    if (typed == nullptr) {
        return CompleteFailureResponse(response, "ERROR: ReadMemoryRequest Pointer conversion failed.", seq);
    }
    const Protocol::ReadMemoryArguments& args = typed->arguments;
    uint64_t reference = 0;
    if (!CommonUtils::HexStrToUint64(args.memoryReference, reference)) {
        return CompleteFailureResponse(response, "ERROR: Invalid memory reference.", seq);
    }
    // A negative count is refused, and so is one above 2^24 (16777216) bytes, because the buffer
    // of that size is allocated before LLDB reports how much is readable.
    if (args.count < 0 || args.count > MAX_READ_COUNT) {
        return CompleteFailureResponse(response, "ERROR: Invalid count.", seq);
    }
    // A negative offset wraps in the unsigned sum and so subtracts: reference 0x1000 with offset
    // -16 gives 0xFF0.
    const uint64_t address = reference + static_cast<uint64_t>(args.offset.value_or(0));
    std::vector<char> buffer(static_cast<size_t>(args.count));
    lldb::SBError error;
    // LLDB refuses a read of nothing; an empty read is answered as such.
    const size_t read = buffer.empty() ? 0 : sbTarget.GetProcess().ReadMemory(address, buffer.data(), buffer.size(), error);
    if (error.Fail()) {
        LOGE("failed to ReadMemory: ", ErrorText(error));
        return CompleteFailureResponse(response, ErrorText(error), seq);
    }
    response->address = CommonUtils::ToHexString(address, ADDRESS_DIGITS, false);
    // Bytes past the point where the read stopped count as unreadable: a count of 256 with 200
    // bytes read gives 56.
    response->unreadableBytes = args.count - static_cast<int64_t>(read);
    // Only the bytes actually read are encoded, not the whole buffer.
    response->data = CommonUtils::Base64Encode(buffer.data(), static_cast<uint32_t>(read));
    return CompleteSuccessResponse(response, seq);
}

// Unless a partial write is allowed, a range that cannot be read whole is refused
// before anything is written.
LLDBApiDebugger::ResponsePtr LLDBApiDebugger::WriteMemory(RequestPtr request)
{
    auto response = std::make_unique<Protocol::WriteMemoryResponse>();
    const int seq = static_cast<int>(request->seq);
    const auto* typed = dynamic_cast<const Protocol::WriteMemoryRequest*>(request.get());
    if (typed == nullptr) {
        return CompleteFailureResponse(response, "ERROR: WriteMemoryRequest Pointer conversion failed.", seq);
    }
    const Protocol::WriteMemoryArguments& args = typed->arguments;
    uint64_t reference = 0;
    if (!CommonUtils::HexStrToUint64(args.memoryReference, reference)) {
        return CompleteFailureResponse(response, "ERROR: Invalid memory reference.", seq);
    }
    const uint64_t address = reference + static_cast<uint64_t>(args.offset.value_or(0));
    const std::string bytes = CommonUtils::Base64Decode(args.data);
    // An empty decode result is refused, whether the base64 was malformed or the payload was
    // empty.
    if (bytes.empty()) {
        return CompleteFailureResponse(response, "ERROR: Invalid base64code data.", seq);
    }
    lldb::SBProcess process = sbTarget.GetProcess();
    lldb::SBError error;
    // The probe reads the same length as the write. If fewer bytes come back, or the read fails,
    // nothing is written.
    if (!args.allowPartial.value_or(false)) {
        std::vector<char> current(bytes.size());
        if (process.ReadMemory(address, current.data(), current.size(), error) < bytes.size() || error.Fail()) {
            return CompleteFailureResponse(response, "ERROR: Unable to write all data to memory", seq);
        }
    }
    const size_t written = process.WriteMemory(address, bytes.data(), bytes.size(), error);
    if (error.Fail()) {
        LOGE("failed to WriteMemory: ", ErrorText(error));
        return CompleteFailureResponse(response, ErrorText(error), seq);
    }
    // A short write still succeeds. bytesWritten carries the real count, and the shortfall is only
    // logged.
    response->bytesWritten = static_cast<int64_t>(written);
    if (written < bytes.size()) {
        LOGW("Only part of data is written to the memory: the bytes of the input data is ", bytes.size(),
            ", but the bytes of the actually written memory is ", written);
    }
    return CompleteSuccessResponse(response, seq);
}

// Success means the interpreter ran the command; its own verdict is in the output.
LLDBApiDebugger::ResponsePtr LLDBApiDebugger::DebugInConsole(RequestPtr request)
{
    auto response = std::make_unique<Protocol::DebugInConsoleResponse>();
    response->request_seq = request->seq;
    response->seq = NextSeq();
    const auto* typed = dynamic_cast<const Protocol::DebugInConsoleRequest*>(request.get());
    if (typed == nullptr) {
        response->message = "ERROR: DebugInConsoleRequest pointer conversion failed.";
        return response;
    }
    bool succeeded = false;
    // ExecCommand's return value decides success. The interpreter's verdict, placed in succeeded,
    // is dropped here and reaches the client only through the output text.
    response->success = ExecCommand(typed->arguments.debugCommand, response->output, succeeded);
    return response;
}

// An instruction reference wins over a source line; the line is passed as sent.
LLDBApiDebugger::ResponsePtr LLDBApiDebugger::SetExecutionPoint(RequestPtr request)
{
    auto response = std::make_unique<Protocol::SetExecutionPointResponse>();
    response->request_seq = request->seq;
    response->seq = NextSeq();
    const auto* typed = dynamic_cast<const Protocol::SetExecutionPointRequest*>(request.get());
    if (typed == nullptr) {
        response->message = "ERROR: SetExecutionPointRequest pointer conversion failed.";
        return response;
    }
    std::string message;
    // On a refusal the command is empty, message holds the reason, and success is left as the
    // response was built.
    const std::string command = JumpCommand(typed->arguments, message);
    if (!command.empty()) {
        bool succeeded = false;
        // ExecCommand writes the interpreter's output into message, so the client sees LLDB's own
        // account of the jump. Success here is the interpreter's verdict.
        ExecCommand(command, message, succeeded);
        response->success = succeeded;
    }
    response->message = message;
    return response;
}

}  // namespace Dap

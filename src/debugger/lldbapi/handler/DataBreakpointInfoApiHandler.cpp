/*
 * Answers "dataBreakpointInfo". HandleRequest resolves the named value under the stored variables
 * reference or in the selected frame, and builds its expression path from the reference's stored
 * path. DescribeWatchableMemory turns the value's load address and byte size into a dataId, and
 * GenerateDataBreakpointInfoResponse fills the response. Its checks are HasAddress and the
 * hardware capacity, which ReadDataId also applies when a data breakpoint is later set with that
 * dataId.
 */
#include "debugger/lldbapi/handler/DataBreakpointInfoApiHandler.h"

#include "debugger/lldbapi/VariableReferenceStore.h"
#include "debugger/lldbapi/WatchedMemory.h"
#include "protocol/BreakpointRequests.h"
#include "protocol/BreakpointResponses.h"

namespace Dap {
namespace {

using Protocol::DataBreakpointAccessType;

// An element of an array-like parent ("[2]") follows its parent's path directly.
std::string ExpressionPath(const std::string& parent, const std::string& name)
{
    if (parent.empty()) {
        return name;
    }
    // Example: parent "v" with "[2]" gives "v[2]", and parent "p" with "x" gives "p.x".
    return name.starts_with("[") ? parent + name : parent + "." + name;
}

}  // namespace

// Without a variables reference the name is looked up among the selected frame's variables.
LLDBApiDebugger::ResponsePtr DataBreakpointInfoApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* info = TakeRequest<Protocol::DataBreakpointInfoRequest>(std::move(taken));
    if (info == nullptr) {
        return Fail<Protocol::DataBreakpointInfoResponse>(
            "ERROR: Invalid parameter, DataBreakpointInfoRequest Pointer conversion failed.");
    }
    const Protocol::DataBreakpointInfoArguments& args = info->arguments;
    lldb::SBFrame frame = debugger->sbTarget.GetProcess().GetSelectedThread().GetSelectedFrame();
    const std::string parent =
        args.variablesReference ? debugger->variableReferences.GetExpressionPath(*args.variablesReference) : "";
    // Checked even when a reference is given, so without a selected frame every request fails.
    if (!frame.IsValid()) {
        return Fail<Protocol::DataBreakpointInfoResponse>("The selected frame is invalid.");
    }
    // The reference path looks the name up among the scope variables or children that the id
    // stands for.
    lldb::SBValue value = args.variablesReference
        ? FindReferencedVariable(debugger->variableReferences, args.name, *args.variablesReference)
        : frame.FindVariable(args.name.c_str());
    if (!value.IsValid()) {
        return Fail<Protocol::DataBreakpointInfoResponse>("Variable not found.");
    }
    return DescribeWatchableMemory(value, ExpressionPath(parent, args.name));
}

// A value that cannot be watched gets an empty dataId, which no data breakpoint takes,
// and a description that says why.
LLDBApiDebugger::ResponsePtr DataBreakpointInfoApiHandler::DescribeWatchableMemory(lldb::SBValue value,
    const std::string& path)
{
    const lldb::addr_t address = value.GetLoadAddress();
    const uint64_t size = value.GetByteSize();
    // Example: a value held in a register reports LLDB_INVALID_ADDRESS and gets no dataId.
    if (!HasAddress(address)) {
        return GenerateDataBreakpointInfoResponse("", path + " has no address in memory and cannot be watched.");
    }
    const WatchCapacity capacity = HardwareWatchCapacity(debugger->sbTarget.GetProcess());
    // Example: with 4 watchpoints the limit is 32 bytes, so a 40-byte struct is refused.
    if (size > capacity.Bytes()) {
        return GenerateDataBreakpointInfoResponse("",
            path + " is too large to watch: " + std::to_string(size) + " bytes, " + capacity.Text() + ".");
    }
    // Example: address 4096 and size 8 give "4096/8".
    return GenerateDataBreakpointInfoResponse(std::to_string(address) + "/" + std::to_string(size), path);
}

// Every variable is offered for reading, writing and both.
LLDBApiDebugger::ResponsePtr DataBreakpointInfoApiHandler::GenerateDataBreakpointInfoResponse(
    const std::string& dataId, const std::string& description)
{
    auto response = std::make_unique<Protocol::DataBreakpointInfoResponse>();
    response->dataId = dataId;
    response->description = description;
    response->accessTypes = std::vector<DataBreakpointAccessType>{
        DataBreakpointAccessType::READ, DataBreakpointAccessType::WRITE, DataBreakpointAccessType::READ_WRITE};
    return Succeed(std::move(response));
}

}  // namespace Dap

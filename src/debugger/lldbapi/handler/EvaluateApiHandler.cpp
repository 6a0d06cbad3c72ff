#include "debugger/lldbapi/handler/EvaluateApiHandler.h"

#include "common/CommonUtils.h"
#include "debugger/lldbapi/ChildCount.h"
#include "debugger/lldbapi/ChildPaths.h"
#include "debugger/lldbapi/FindValueInFrame.h"
#include "debugger/lldbapi/STLManualParser.h"
#include "debugger/lldbapi/ValueDescription.h"
#include "debugger/lldbapi/VariablePath.h"
#include "protocol/InspectionRequests.h"
#include "protocol/InspectionResponses.h"

namespace Dap {
namespace {

constexpr int64_t SELECTED_FRAME = -1;
constexpr int ADDRESS_DIGITS = 16;

}  // namespace

// Hover, watch, repl and clipboard evaluations are served alike.
LLDBApiDebugger::ResponsePtr EvaluateApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* evaluate = TakeRequest<Protocol::EvaluateRequest>(std::move(taken));
    if (evaluate == nullptr) {
        return Fail<Protocol::EvaluateResponse>("ERROR: EvaluateRequest Pointer conversion failed.");
    }
    const std::string& expression = evaluate->arguments.expression;
    frame = FindFrame(evaluate->arguments.frameId);
    if (!frame.IsValid()) {
        return Fail<Protocol::EvaluateResponse>("ERROR: Invalid frameId.");
    }
    lldb::SBValue value = FindValue(expression);
    if (!debugger->settings.noVisualSTL && STLManualParser::IsManualSTLContainer(value)) {
        if (ResponsePtr response = GenerateContainerEvaluateResponse(value, expression)) {
            return response;
        }
    }
    std::string text;
    if (!ValueDescription(value, debugger).GetValueDescription(text)) {
        return Fail<Protocol::EvaluateResponse>(text);
    }
    return GenerateValueEvaluateResponse(value, expression, text);
}

// A name of the frame's variables, else a path through a variable's children, and
// only last an expression for LLDB. The name and the expression are looked up with
// the language formatters off, so that a name resolves to the variable itself; the
// path is read with them as the client is shown the children.
lldb::SBValue EvaluateApiHandler::FindValue(const std::string& expression)
{
    EnableLanguageCategory(*debugger, false);
    lldb::SBValue value = FindVariableInFrame(frame, expression);
    const std::optional<VariablePath> path = value.IsValid() ? std::nullopt : ParseVariablePath(expression);
    RestoreLanguageCategory(*debugger);
    if (path) {
        value = ReadVariablePath(frame, *path, !debugger->settings.noVisualSTL);
    }
    if (value.IsValid()) {
        return value;
    }
    EnableLanguageCategory(*debugger, false);
    value = frame.EvaluateExpression(expression.c_str());
    RestoreLanguageCategory(*debugger);
    return value;
}

// A stored id names its frame (a scope's reference serves for its frame); an id
// whose record holds a value has no frame and is refused like an unknown one.
lldb::SBFrame EvaluateApiHandler::FindFrame(const std::optional<int64_t>& frameId) const
{
    if (frameId && *frameId != SELECTED_FRAME) {
        return debugger->variableReferences.FindReference(*frameId).Frame();
    }
    return debugger->sbTarget.GetProcess().GetSelectedThread().GetSelectedFrame();
}

// The same expression in the same frame gets the same reference while the debuggee
// stays stopped; in another frame it names another value. The children's evaluate
// names start from the expression.
int32_t EvaluateApiHandler::KeepResultReference(lldb::SBValue value, const std::string& expression)
{
    VariableReferenceStore& store = debugger->variableReferences;
    const int64_t reference = store.GetChildReferenceId(store.GetFrameReferenceId(frame), expression);
    if (const std::optional<std::string> path = ExpressionRootPath(expression)) {
        store.SetExpressionPath(reference, *path);
    }
    store.SetReference(reference, CHILDREN, value);
    return static_cast<int32_t>(reference);
}

LLDBApiDebugger::ResponsePtr EvaluateApiHandler::GenerateValueEvaluateResponse(lldb::SBValue value,
    const std::string& expression, const std::string& text)
{
    auto response = std::make_unique<Protocol::EvaluateResponse>();
    response->result = text;
    const char* typeName = value.GetType().GetName();
    response->type = typeName != nullptr ? typeName : "";
    if (const uint32_t children = ChildCount(value); children > 0) {
        response->variablesReference = KeepResultReference(value, expression);
        AnnounceChildren(*response, value, *debugger, children);
    }
    if (value.GetType().IsPointerType()) {
        const char* address = value.GetValue();
        response->memoryReference = address != nullptr ? address : "";
    }
    response->memoryAddress = CommonUtils::ToHexString(value.GetLoadAddress(), ADDRESS_DIGITS, false);
    return Succeed(std::move(response));
}

// A deque, queue or stack is answered with its element count, its elements being
// its indexed children. Nothing when its layout cannot be read: it is then
// described as LLDB presents it.
LLDBApiDebugger::ResponsePtr EvaluateApiHandler::GenerateContainerEvaluateResponse(lldb::SBValue value,
    const std::string& expression)
{
    const int32_t size = STLManualParser(lldb::SBFrame(), value, "", debugger->settings.noVisualSTL).GetNumChildren();
    if (size < 0) {
        return nullptr;
    }
    auto response = std::make_unique<Protocol::EvaluateResponse>();
    const char* typeName = value.GetDisplayTypeName();
    response->type = typeName != nullptr ? typeName : "";
    response->result = "size=" + std::to_string(size);
    if (size > 0) {
        response->variablesReference = KeepResultReference(value, expression);
        response->indexedVariables = size;
    }
    response->memoryAddress = CommonUtils::ToHexString(value.GetLoadAddress(), ADDRESS_DIGITS, false);
    return Succeed(std::move(response));
}

}  // namespace Dap

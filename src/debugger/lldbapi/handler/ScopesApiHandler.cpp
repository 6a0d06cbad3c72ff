/*
 * Answers the scopes request for one frame. The frame is looked up in the reference store by the
 * request's frame id. One scope is then built per kind in a fixed order, and each gets a child
 * reference of that frame, bound to its kind and frame, for the variables request to resolve.
 * SCOPE_KINDS maps each kind to its display name, presentation hint and the key under which its
 * child reference is made.
 */
#include "debugger/lldbapi/handler/ScopesApiHandler.h"

#include "protocol/InspectionRequests.h"
#include "protocol/InspectionResponses.h"

namespace Dap {
namespace {

struct ScopeKind {
    ReferenceKind kind;
    const char* name;
    const char* presentationHint;
    const char* key;
};

// Every kind passed to CreateScope needs an entry here: find_if would otherwise give the end
// iterator, and dereferencing it is undefined.
const ScopeKind SCOPE_KINDS[] = {
    {LOCALS, "Locals", "locals", "[Locals]"},
    {STATICS, "Statics", "statics", "[Statics]"},
    {GLOBALS, "Globals", "globals", "[Globals]"},
    {REGISTERS, "Registers", "registers", "[Registers]"},
};

}  // namespace

// Statics and globals are offered only when the launch or attach asked for them.
// The reference of a scope is accepted as a frame id: it holds its frame.
LLDBApiDebugger::ResponsePtr ScopesApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* scopes = TakeRequest<Protocol::ScopesRequest>(std::move(taken));
    if (scopes == nullptr) {
        return Fail<Protocol::ScopesResponse>("ERROR: ScopesRequest Pointer conversion failed.");
    }
    // Kept as a member because CreateScope derives each scope's reference from it.
    frameId = scopes->arguments.frameId;
    frame = debugger->variableReferences.FindReference(frameId).Frame();
    if (!frame.IsValid()) {
        return Fail<Protocol::ScopesResponse>("ERROR: Invalid frame, curFrameId=" + std::to_string(frameId));
    }
    // Locals come first and Registers last, e.g. with showStaticGlobalVars off the list is
    // [Locals, Registers].
    std::vector<Protocol::Scope> list{CreateScope(LOCALS)};
    if (debugger->settings.showStaticGlobalVars) {
        list.push_back(CreateScope(STATICS));
        list.push_back(CreateScope(GLOBALS));
    }
    list.push_back(CreateScope(REGISTERS));
    return GenerateScopesResponse(std::move(list));
}

// No scope is marked expensive: clients then expand them all without asking.
Protocol::Scope ScopesApiHandler::CreateScope(ReferenceKind kind)
{
    const ScopeKind& described = *std::find_if(std::begin(SCOPE_KINDS), std::end(SCOPE_KINDS),
        [kind](const ScopeKind& entry) { return entry.kind == kind; });
    Protocol::Scope scope;
    scope.name = described.name;
    scope.presentationHint = described.presentationHint;
    scope.variablesReference = debugger->variableReferences.GetChildReferenceId(frameId, described.key);
    // Binding the kind and frame to the id lets the variables request list this scope's variables
    // from this frame.
    debugger->variableReferences.SetReference(scope.variablesReference, kind, frame);
    scope.expensive = false;
    return scope;
}

LLDBApiDebugger::ResponsePtr ScopesApiHandler::GenerateScopesResponse(std::vector<Protocol::Scope> scopes)
{
    auto response = std::make_unique<Protocol::ScopesResponse>();
    response->scopes = std::move(scopes);
    return Succeed(std::move(response));
}

}  // namespace Dap

/*
 * Makes the instruction breakpoints of the session those of a setInstructionBreakpoints request.
 * Each instructionReference is reduced to its parsed address, which serves as the place key.
 * BreakpointEdit::Run then works through the callbacks on debugger->instructionBreakpoints, a map
 * from breakpoint id to the reference text as sent. A reference that does not parse gets an empty
 * key and an invalid SBBreakpoint, and its answer carries only the INVALID_REFERENCE message.
 */
#include "debugger/lldbapi/handler/SetInstructionBreakpointsApiHandler.h"

#include <map>
#include <set>

#include "debugger/lldbapi/BreakpointPlacement.h"
#include "debugger/lldbapi/handler/BreakpointEdit.h"
#include "debugger/lldbapi/handler/BreakpointRules.h"
#include "protocol/BreakpointRequests.h"
#include "protocol/BreakpointResponses.h"

namespace Dap {
namespace {

const char* const INVALID_REFERENCE = "Invalid instruction reference.";

// The address a reference names, so that "0x10" and "0x0010" are one place; a text that
// is no address is a place no breakpoint has.
std::string PlaceOf(const std::string& reference)
{
    uint64_t address = 0;
    // When both parse, "0x10" and "0x0010" become "16"; every reference that does not parse shares
    // the one empty key.
    return CommonUtils::HexStrToUint64(reference, address) ? std::to_string(address) : "";
}

}  // namespace

LLDBApiDebugger::ResponsePtr SetInstructionBreakpointsApiHandler::HandleRequest(RequestPtr taken)
{
    const auto* setInstructionBreakpoints = TakeRequest<Protocol::SetInstructionBreakpointsRequest>(std::move(taken));
    if (setInstructionBreakpoints == nullptr) {
        return Fail<Protocol::SetInstructionBreakpointsResponse>(
            "ERROR: SetInstructionBreakpoints Pointer conversion failed.");
    }
    {
        std::lock_guard<std::mutex> changing(debugger->breakpointRequestMutex);
        EditInstructionBreakpoints(setInstructionBreakpoints->arguments.breakpoints);
    }
    return GenerateSetInstructionBreakpointsResponse();
}

// The breakpoint goes to the reference's own address; a requested offset is not applied.
void SetInstructionBreakpointsApiHandler::EditInstructionBreakpoints(
    const std::vector<Protocol::InstructionBreakpoint>& requested)
{
    std::vector<AskedBreakpoint> asked;
    for (const Protocol::InstructionBreakpoint& entry : requested) {
        asked.push_back({PlaceOf(entry.instructionReference), entry.condition, entry.hitCondition, std::nullopt});
    }
    auto& recorded = debugger->instructionBreakpoints;
    BreakpointEdit::Steps steps;
    steps.recorded = [&recorded] {
        std::set<int> ids;
        // The map's keys are the recorded breakpoint ids.
        for (const auto& [id, reference] : recorded) {
            ids.insert(id);
        }
        return ids;
    };
    steps.forget = [&recorded](const std::set<int>& ids) {
        for (int id : ids) {
            // Erasing an id that is not in the map does nothing.
            recorded.erase(id);
        }
    };
    steps.make = [this, &requested](size_t index) {
        const Protocol::InstructionBreakpoint& entry = requested[index];
        uint64_t address = 0;
        if (!CommonUtils::HexStrToUint64(entry.instructionReference, address)) {
            // A default SBBreakpoint is invalid and gets no conditions; the answer recognises this
            // case by the empty place, not by the breakpoint.
            return lldb::SBBreakpoint();
        }
        lldb::SBBreakpoint breakpoint = debugger->sbTarget.BreakpointCreateByAddress(address);
        BreakpointRules::ApplyConditions(breakpoint, entry.hitCondition, entry.condition);
        return breakpoint;
    };
    steps.answer = [&requested, &asked](size_t index, lldb::SBBreakpoint breakpoint) {
        Protocol::Breakpoint result;
        // Such an answer has no id and leaves verified at its default.
        if (asked[index].place.empty()) {
            result.message = INVALID_REFERENCE;
            return result;
        }
        result.id = breakpoint.GetID();
        // The reference goes back as the client sent it, not in its parsed form.
        result.instructionReference = requested[index].instructionReference;
        BreakpointPlacement::Describe(breakpoint, 0, result);
        return result;
    };
    steps.record = [&recorded, &requested](size_t index, int id) {
        // operator[] overwrites the text when the id is already present.
        recorded[id] = requested[index].instructionReference;
    };
    // The shown place is the asked key, so a parsed address is matched as the address text, not as
    // where LLDB placed the breakpoint.
    steps.shownPlace = [&asked](size_t index, const Protocol::Breakpoint&) { return asked[index].place; };
    breakpoints = BreakpointEdit::Run(*debugger, asked, steps);
}

LLDBApiDebugger::ResponsePtr SetInstructionBreakpointsApiHandler::GenerateSetInstructionBreakpointsResponse()
{
    return Succeed(
        BreakpointRules::MakeBreakpointsResponse<Protocol::SetInstructionBreakpointsResponse>(std::move(breakpoints)));
}

}  // namespace Dap

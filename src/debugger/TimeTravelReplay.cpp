// The moves of a replay through the work stacks: step and continue in either
// direction, the jump to a record point, and the return to the newest stop.
#include <algorithm>
#include <unordered_set>

#include "common/Log.h"
#include "debugger/TimeTravelDebugManager.h"

namespace Dap {
namespace {

const std::vector<std::string> BREAKPOINT_REASONS = {"breakpoint", "function breakpoint", "instruction breakpoint",
    "data breakpoint"};

}  // namespace

void TimeTravelDebugManager::SetUndoMode(bool enabled)
{
    undoMode = enabled;
    if (!enabled) {
        ResetWorkStacks();
    }
}

void TimeTravelDebugManager::SelectWorkStack(const std::string& key, bool jump)
{
    jumpMode = jump;
    LOGI("current work stack key = ", key);
    if (key != workStackKey) {
        workStackKey = key;
        boundaryReached = false;
    }
    if (key == stepKey || key == breakpointKey) {
        AdjustForwardWorkStack(key == breakpointKey);
    } else if (key == reverseStepKey || key == reverseBreakpointKey) {
        AdjustReverseWorkStack(key == reverseBreakpointKey);
    }
}

// One node from source to destination; the node then on top of both is current.
void TimeTravelDebugManager::MoveOne(std::vector<NodePtr>& source, std::vector<NodePtr>& destination)
{
    source.pop_back();
    destination.push_back(source.back());
}

void TimeTravelDebugManager::AdjustWorkStack(std::vector<NodePtr>& source, std::vector<NodePtr>& destination,
    bool untilBreakpoint)
{
    if (source.empty()) {
        LOGI("The work node stack is empty");
        return;
    }
    if (source.size() == 1) {
        boundaryReached = true;
        return;
    }
    MoveOne(source, destination);
    if (untilBreakpoint) {
        AdjustUntilBreakpoint(source, destination);
    }
}

// Goes on to the next breakpoint node; at the end of the history it turns back
// to the nearest breakpoint node on the way it came.
void TimeTravelDebugManager::AdjustUntilBreakpoint(std::vector<NodePtr>& source, std::vector<NodePtr>& destination)
{
    while (!IsBreakpointReason(source.back()->reasonName)) {
        if (source.size() < 2) {
            boundaryReached = WalkBackToBreakpoint(source, destination) || boundaryReached;
            return;
        }
        MoveOne(source, destination);
    }
}

bool TimeTravelDebugManager::WalkBackToBreakpoint(std::vector<NodePtr>& source, std::vector<NodePtr>& destination)
{
    while (destination.size() >= 2) {
        MoveOne(destination, source);
        if (IsBreakpointReason(source.back()->reasonName)) {
            return true;
        }
    }
    return false;
}

bool TimeTravelDebugManager::IsBreakpointReason(const std::string& name)
{
    return std::find(BREAKPOINT_REASONS.begin(), BREAKPOINT_REASONS.end(), name) != BREAKPOINT_REASONS.end();
}

void TimeTravelDebugManager::ResetWorkStacks()
{
    while (forwardStack.size() >= 2) {
        MoveOne(forwardStack, reverseStack);
    }
    workStackKey = reverseStepKey;
    boundaryReached = false;
}

int32_t TimeTravelDebugManager::GetCurrentNodeId() const
{
    if (forwardStack.empty()) {
        LOGW("no record node in stack");
        return -1;
    }
    return forwardStack.back()->id;
}

std::optional<Protocol::StoppedEventBody> TimeTravelDebugManager::GetCurrentNodeBody() const
{
    if (forwardStack.empty()) {
        return std::nullopt;
    }
    return forwardStack.back()->body;
}

// One single step per stacked node between the current node and the target, so
// the jump ends on the target when it is stacked, else on its stacked neighbour
// towards the current node.
bool TimeTravelDebugManager::JumpToRecordPoint(int32_t recordPointId)
{
    jumpMode = true;
    const int32_t current = GetCurrentNodeId();
    if (current < 0 || recordPointId < 0) {
        return false;
    }
    const std::vector<NodePtr> nodes = GetRecordNodes();
    auto positionOf = [&nodes](int32_t id) {
        return std::find_if(nodes.begin(), nodes.end(), [id](const NodePtr& node) { return node->id == id; });
    };
    auto from = positionOf(current);
    auto to = positionOf(recordPointId);
    if (from == nodes.end() || to == nodes.end()) {
        return false;
    }
    std::unordered_set<const RecordNode*> stacked;
    for (const auto* stack : {&reverseStack, &forwardStack}) {
        for (const NodePtr& node : *stack) {
            stacked.insert(node.get());
        }
    }
    const bool back = to < from;
    const auto first = back ? to : from + 1;
    const auto last = back ? from : to + 1;
    const auto steps = std::count_if(first, last, [&stacked](const NodePtr& node) { return stacked.count(node.get()); });
    for (std::ptrdiff_t step = 0; step < steps; ++step) {
        SelectWorkStack(back ? reverseStepKey : stepKey, true);
    }
    return true;
}

// Every recorded stop of a supported type, oldest first, whatever the client's
// filters name: a client that sends none still sees its history.
std::vector<Protocol::RecordPoint> TimeTravelDebugManager::GetRecordPoints() const
{
    std::vector<Protocol::RecordPoint> points;
    for (const NodePtr& node : GetRecordNodes()) {
        if (IsSupportedReason(node->reasonName)) {
            points.push_back({node->id, node->dateTimeStamp, node->reasonName});
        }
    }
    return points;
}

TimeTravelDebugManager::ResponsePtr TimeTravelDebugManager::GetResponse(const std::string& command,
    const RequestArgumentsContent& content, const std::vector<NodePtr>* stack) const
{
    if (stack == nullptr || stack->empty()) {
        LOGI("The work node stack is empty");
        return nullptr;
    }
    LOGI("The work stack size is ", stack->size());
    return getters.at(command)(stack->back(), content);
}

}  // namespace Dap

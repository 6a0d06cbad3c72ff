/*
 * Keeps a history of the debuggee's stops and, within a byte budget, the inspection answers sent
 * while each stop was the newest. The listener thread builds a node per stop and appends it to the
 * record under recordMutex. The message thread hands each sent answer to RecordResponse, which
 * files it in the newest node through the command's recorder, notes the node as asked about, puts
 * it on the work stacks if its reason is a record-point type, and trims. Each getter looks up the
 * key its recorder writes. Trimming drops the oldest asked stop, and every older stop, until the
 * kept bytes fit.
 */
#include "debugger/TimeTravelDebugManager.h"

#include <algorithm>

#include "common/Log.h"
#include "common/TimeUtil.h"
#include "debugger/AnswerFootprint.h"
#include "protocol/InspectionRequests.h"
#include "protocol/ProtocolConstants.h"

namespace Dap {
namespace {

// The inspection commands whose answers a stop keeps.
const std::vector<std::string> RECORDED_COMMANDS = {"threads", "stackTrace", "scopes", "variables"};

// A stop enters the work stacks only when its reasonName equals one of these names. The body
// overload of CreateRecordNode takes the name from StoppedReasonNames; the string overload takes
// it as given.
const std::vector<std::string> RECORD_POINT_TYPES = {"step", "breakpoint", "function breakpoint",
    "instruction breakpoint", "data breakpoint", "exception"};

// A variables request without start is filed and looked up under 0, so it shares its key with one
// that sends start 0.
int64_t StartOf(const Protocol::VariablesArguments& arguments)
{
    return arguments.start.value_or(0);
}

}  // namespace

TimeTravelDebugManager::TimeTravelDebugManager(std::shared_ptr<LLDBApiDebugger> owner, size_t recordBudget)
    : recordBudget(recordBudget), debugger(std::move(owner))
{
    InitHandlerMaps();
    LOGI("Time travel debug manager initialized successfully.");
}

void TimeTravelDebugManager::InitHandlerMaps()
{
    // Guarded and flagged, so a second call keeps the tables and the type list that are already
    // set.
    std::lock_guard<std::mutex> lock(initMutex);
    if (handlersInitialized) {
        return;
    }
    recorders = {{Protocol::COMMAND_THREADS, RecordThreadsResponse},
        {Protocol::COMMAND_STACK_TRACE, RecordStackTraceResponse}, {Protocol::COMMAND_SCOPES, RecordScopesResponse},
        {Protocol::COMMAND_VARIABLES, RecordVariablesResponse}};
    getters = {{Protocol::COMMAND_THREADS, GetThreadsResponse}, {Protocol::COMMAND_STACK_TRACE, GetStackTraceResponse},
        {Protocol::COMMAND_SCOPES, GetScopesResponse}, {Protocol::COMMAND_VARIABLES, GetVariablesResponse}};
    // Keys of the same direction share a stack: both reverse keys name reverseStack, and both
    // forward keys name forwardStack.
    workStacks = {{reverseStepKey, &reverseStack}, {stepKey, &forwardStack}, {reverseBreakpointKey, &reverseStack},
        {breakpointKey, &forwardStack}};
    recordPointTypes = RECORD_POINT_TYPES;
    handlersInitialized = true;
}

// Runs on the listener thread for every stop it reports, before the stopped event goes out.
void TimeTravelDebugManager::CreateRecordNode(const Protocol::StoppedEventBody& body)
{
    SetRecordNodeContainer(MakeNode(body, Protocol::StoppedReasonNames.NameOf(body.reason).value_or("")));
}

void TimeTravelDebugManager::CreateRecordNode(const std::string& reason)
{
    Protocol::StoppedEventBody body;
    // A stop given only by a reason name is marked UNKNOWN in its body; the name itself is what
    // IsSupportedReason checks.
    body.reason = Protocol::StoppedReason::UNKNOWN;
    SetRecordNodeContainer(MakeNode(body, reason));
}

// A complete node: it is only shared with the message thread once it is in the record.
TimeTravelDebugManager::NodePtr TimeTravelDebugManager::MakeNode(const Protocol::StoppedEventBody& body,
    const std::string& reasonName)
{
    auto node = std::make_shared<RecordNode>();
    {
        std::lock_guard<std::mutex> lock(nodeIdMutex);
        // Ids run from 1 to 10000 and wrap: from 0 the first is 1, and after 10000 the modulo
        // gives 0, so the next id is 1 again.
        nodeIdCounter = static_cast<int32_t>(static_cast<uint32_t>(nodeIdCounter) % MAX_RECORD_NODES + 1);
        node->id = nodeIdCounter;
    }
    node->reasonName = reasonName;
    node->body = body;
    node->dateTimeStamp = TimeUtil::GetInstance().GetTime(TimeFormat::FULL_MILLIS);
    return node;
}

void TimeTravelDebugManager::SetRecordNodeContainer(const NodePtr& node)
{
    size_t size = 0;
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        PushRecordNode(recordNodes, node);
        size = recordNodes.size();
    }
    // Logged after the lock is released, so the log call does not hold up the message thread.
    LOGI("Number of record points is ", size);
}

void TimeTravelDebugManager::PushRecordNode(std::vector<NodePtr>& nodes, const NodePtr& node)
{
    // At 10000 nodes the oldest one goes before the new one is appended, so the record holds at
    // most 10000 nodes.
    if (nodes.size() == MAX_RECORD_NODES) {
        nodes.erase(nodes.begin());
    }
    nodes.push_back(node);
}

RequestArgumentsContent TimeTravelDebugManager::BuildRequestArgumentsContent(const Protocol::Request& request)
{
    if (request.command == Protocol::COMMAND_STACK_TRACE) {
        // The command string picks the type and the cast confirms it; an object of another type
        // falls through to the default.
        if (const auto* stackTrace = dynamic_cast<const Protocol::StackTraceRequest*>(&request)) {
            return stackTrace->arguments;
        }
    } else if (request.command == Protocol::COMMAND_SCOPES) {
        if (const auto* scopes = dynamic_cast<const Protocol::ScopesRequest*>(&request)) {
            return scopes->arguments;
        }
    } else if (request.command == Protocol::COMMAND_VARIABLES) {
        if (const auto* variables = dynamic_cast<const Protocol::VariablesRequest*>(&request)) {
            return variables->arguments;
        }
    }
    // The default alternative has threadId -1. Content and command must come from the same
    // request, because a scopes or variables getter given this alternative throws
    // std::bad_variant_access.
    return Protocol::StackTraceArguments{};
}

void TimeTravelDebugManager::RecordResponse(const RequestArgumentsContent& content, const std::string& command,
    const ResponsePtr& response)
{
    if (std::find(RECORDED_COMMANDS.begin(), RECORDED_COMMANDS.end(), command) == RECORDED_COMMANDS.end()) {
        return;
    }
    LOGI("reverse | TTD enable ,record command = ", command);
    NodePtr newest = NewestNode();
    // With no stop recorded yet there is no node to file the answer under, so the answer is
    // dropped.
    if (!newest) {
        LOGI("The record point container is empty");
        return;
    }
    auto recorder = recorders.find(command);
    if (recorder == recorders.end()) {
        LOGI("Not Supported ResponseHandler : command = ", command);
        return;
    }
    // Keepable may return null; the recorder then stores null under the key, replacing any earlier
    // answer, and the getter gives null for that question.
    recorder->second(newest, Keepable(newest, command, content, response), content);
    // Answers always go to the newest node, so comparing the back is enough to add each stop once,
    // in the order it was first asked.
    if (askedNodes.empty() || askedNodes.back() != newest) {
        askedNodes.push_back(newest);
    }
    // The top of reverseStack is compared by identity, so repeated answers at the same stop push
    // it only while it is not already on top.
    BuildWorkStack(newest);
    // Trimmed after the new bytes are counted, so the budget holds when this returns, unless the
    // newest asked stop alone is over it.
    TrimRecord();
}

// The answer as the stop keeps it, in place of what it kept under the same key: none
// when the answer would take more than its share of the budget, or the stop more than
// the whole budget; the stop then answers that question as one not asked at it.
TimeTravelDebugManager::ResponsePtr TimeTravelDebugManager::Keepable(const NodePtr& node, const std::string& command,
    const RequestArgumentsContent& content, const ResponsePtr& response)
{
    // The answer this one will replace; its bytes are taken off before the new total is checked
    // against the budget.
    const ResponsePtr replaced = getters.at(command)(node, content);
    const size_t replacedBytes = replaced ? AnswerFootprint(*replaced) : 0;
    const size_t bytes = response ? AnswerFootprint(*response) : 0;
    // Example with a budget of 64 MiB: each answer may hold 16 MiB. A stop holding 60 MiB that
    // swaps 2 MiB for 5 MiB reaches 63 MiB and keeps the answer. Adding 5 MiB with nothing
    // replaced would reach 65 MiB, so that answer is refused.
    const bool keep = bytes <= AnswerLimit() && node->answerBytes - replacedBytes + bytes <= recordBudget;
    if (!keep) {
        LOGI("The answer is too large to keep: command = ", command, ", ", bytes, " bytes");
    }
    const size_t keptAnswerBytes = keep ? bytes : 0;
    // The replaced bytes leave both totals even when the new answer is refused, because the null
    // that is stored still takes the old answer's place.
    node->answerBytes = node->answerBytes - replacedBytes + keptAnswerBytes;
    keptBytes = keptBytes - replacedBytes + keptAnswerBytes;
    return keep ? response : nullptr;
}

// The newest stop always stays: it alone holds no more than the budget.
void TimeTravelDebugManager::TrimRecord()
{
    // Stops are dropped while the bytes exceed the budget or more than 10000 stops were asked
    // about; one asked stop is always left.
    while (askedNodes.size() > 1 && (keptBytes > recordBudget || askedNodes.size() > MAX_RECORD_NODES)) {
        DropOldestStop();
    }
}

// The oldest stop that was asked about leaves the record with every older stop, and
// leaves the replay; its answers go with it.
void TimeTravelDebugManager::DropOldestStop()
{
    // The front of askedNodes is the stop asked about first; the order does not depend on node
    // ids, which can repeat.
    NodePtr oldest = std::move(askedNodes.front());
    askedNodes.pop_front();
    keptBytes -= oldest->answerBytes;
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        auto found = std::find(recordNodes.begin(), recordNodes.end(), oldest);
        if (found != recordNodes.end()) {
            // Older nodes still in the record were not asked about, since askedNodes follows
            // record order, so keptBytes needs no change for them. If the 10000 cap already pushed
            // the node out of the record, nothing is erased.
            recordNodes.erase(recordNodes.begin(), found + 1);
        }
    }
    RemoveFromWorkStacks(oldest);
    LOGI("Record point ", oldest->id, " dropped, the record keeps ", keptBytes, " bytes of answers");
}

// When the dropped stop was the current one (the stacks moved by a jump outside undo
// mode), the top of the stack that still has one becomes current on both.
void TimeTravelDebugManager::RemoveFromWorkStacks(const NodePtr& node)
{
    for (std::vector<NodePtr>* stack : {&reverseStack, &forwardStack}) {
        // Erase-remove takes every occurrence out of both stacks, wherever it sits.
        stack->erase(std::remove(stack->begin(), stack->end(), node), stack->end());
    }
    // Trace: forward [A, C] and reverse [A, B] with B dropped leaves reverse [A], so C is pushed
    // and both tops are C. If forward ends up empty, the reverse top is copied onto it instead.
    if (!forwardStack.empty() && (reverseStack.empty() || reverseStack.back() != forwardStack.back())) {
        reverseStack.push_back(forwardStack.back());
    } else if (forwardStack.empty() && !reverseStack.empty()) {
        forwardStack.push_back(reverseStack.back());
    }
}

void TimeTravelDebugManager::BuildWorkStack(const NodePtr& node)
{
    // Stops with other reasons stay in the record and keep their answers, but a replay does not
    // move through them.
    if (!IsSupportedReason(node->reasonName)) {
        LOGI("Record point reason is not supported,the reason is: ", node->reasonName);
        return;
    }
    // Compared by identity: after 10000 stops a new node may carry the id of an old one.
    if (reverseStack.empty() || reverseStack.back() != node) {
        AddNodeToWorkStack(reverseStack, forwardStack, node);
    }
}

void TimeTravelDebugManager::AddNodeToWorkStack(std::vector<NodePtr>& first, std::vector<NodePtr>& second,
    const NodePtr& node)
{
    // The node goes on top of first, capped at 10000. It then replaces the top of second, so both
    // stacks share it as their top; second keeps its length, or grows to one when it was empty.
    PushRecordNode(first, node);
    if (!second.empty()) {
        second.pop_back();
    }
    second.push_back(node);
    LOGI("The work node reverse stack size = ", first.size());
    LOGI("The work node forward stack size = ", second.size());
}

bool TimeTravelDebugManager::IsSupportedReason(const std::string& name) const
{
    // Locked because InitHandlerMaps and GetRecordPointTypes use this list under the same mutex.
    std::lock_guard<std::mutex> lock(initMutex);
    return std::find(recordPointTypes.begin(), recordPointTypes.end(), name) != recordPointTypes.end();
}

void TimeTravelDebugManager::RecordThreadsResponse(const NodePtr& node, const ResponsePtr& response,
    const RequestArgumentsContent&)
{
    // One threads answer per stop, whatever the request's arguments were.
    node->threadsResponses[Protocol::COMMAND_THREADS] = response;
}

void TimeTravelDebugManager::RecordStackTraceResponse(const NodePtr& node, const ResponsePtr& response,
    const RequestArgumentsContent& content)
{
    int64_t threadId = std::get<Protocol::StackTraceArguments>(content).threadId;
    // The key holds the thread id only, so a later stackTrace for the same thread overwrites the
    // earlier one, even with a different start or levels.
    node->stackTraceResponses[{threadId, Protocol::COMMAND_STACK_TRACE}] = response;
}

void TimeTravelDebugManager::RecordScopesResponse(const NodePtr& node, const ResponsePtr& response,
    const RequestArgumentsContent& content)
{
    int64_t frameId = std::get<Protocol::ScopesArguments>(content).frameId;
    node->scopesResponses[{frameId, Protocol::COMMAND_SCOPES}] = response;
}

void TimeTravelDebugManager::RecordVariablesResponse(const NodePtr& node, const ResponsePtr& response,
    const RequestArgumentsContent& content)
{
    const auto& arguments = std::get<Protocol::VariablesArguments>(content);
    // Pages of one reference are kept per start. Count is not in the key, so two requests with the
    // same start and different counts share one entry.
    node->variablesResponses[{arguments.variablesReference, StartOf(arguments), Protocol::COMMAND_VARIABLES}] =
        response;
}

namespace {

template <typename Map, typename Key>
TimeTravelDebugManager::ResponsePtr Lookup(const Map& responses, const Key& key)
{
    auto found = responses.find(key);
    // A missing key and a stored null both give null, so the caller cannot tell an unasked
    // question from a refused answer.
    return found == responses.end() ? nullptr : found->second;
}

}  // namespace

TimeTravelDebugManager::ResponsePtr TimeTravelDebugManager::GetThreadsResponse(const NodePtr& node,
    const RequestArgumentsContent&)
{
    return Lookup(node->threadsResponses, Protocol::COMMAND_THREADS);
}

TimeTravelDebugManager::ResponsePtr TimeTravelDebugManager::GetStackTraceResponse(const NodePtr& node,
    const RequestArgumentsContent& content)
{
    int64_t threadId = std::get<Protocol::StackTraceArguments>(content).threadId;
    return Lookup(node->stackTraceResponses, std::make_pair(threadId, Protocol::COMMAND_STACK_TRACE));
}

TimeTravelDebugManager::ResponsePtr TimeTravelDebugManager::GetScopesResponse(const NodePtr& node,
    const RequestArgumentsContent& content)
{
    int64_t frameId = std::get<Protocol::ScopesArguments>(content).frameId;
    return Lookup(node->scopesResponses, std::make_pair(frameId, Protocol::COMMAND_SCOPES));
}

TimeTravelDebugManager::ResponsePtr TimeTravelDebugManager::GetVariablesResponse(const NodePtr& node,
    const RequestArgumentsContent& content)
{
    const auto& arguments = std::get<Protocol::VariablesArguments>(content);
    return Lookup(node->variablesResponses,
        std::make_tuple(arguments.variablesReference, StartOf(arguments), Protocol::COMMAND_VARIABLES));
}

std::vector<std::string> TimeTravelDebugManager::GetRecordPointTypes() const
{
    std::lock_guard<std::mutex> lock(initMutex);
    // Returned by value, so the caller's copy stays usable after the lock is released.
    return recordPointTypes;
}

std::vector<TimeTravelDebugManager::NodePtr> TimeTravelDebugManager::GetRecordNodes() const
{
    std::lock_guard<std::mutex> lock(recordMutex);
    return recordNodes;
}

TimeTravelDebugManager::NodePtr TimeTravelDebugManager::NewestNode() const
{
    std::lock_guard<std::mutex> lock(recordMutex);
    // The node is copied out under the lock, so the caller still holds it even if the listener
    // thread pushes it out of the record.
    return recordNodes.empty() ? nullptr : recordNodes.back();
}

}  // namespace Dap

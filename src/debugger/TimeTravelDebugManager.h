#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/DapParamParser.h"
#include "debugger/RecordNode.h"
#include "debugger/RequestArgumentsContent.h"
#include "protocol/ProtocolMessage.h"
#include "protocol/RecordPoint.h"

namespace Dap {

class LLDBApiDebugger;

// Keeps a history of the debuggee's stops (record nodes) and, when recording is
// switched on ("--ttd=1"), the inspection answers given at each stop, so that a
// replay can answer the same requests later without running the debuggee.
// Nodes are created on the LLDB listener thread and read on the message thread,
// so the record is guarded by its own mutex. The two work stacks, through which a
// replay moves, are touched on the message thread only: reverseStack holds the
// past up to the current node, forwardStack the future down to it; their shared
// top is the current node.
// The kept answers stay within a budget of bytes: beyond it the oldest stops that
// were asked about leave the record and the replay, and an answer that would take
// more than a quarter of the budget is not kept at all.
class TimeTravelDebugManager {
public:
    using NodePtr = std::shared_ptr<RecordNode>;
    using ResponsePtr = std::shared_ptr<Protocol::Response>;
    using Recorder = std::function<void(const NodePtr&, const ResponsePtr&, const RequestArgumentsContent&)>;
    using Getter = std::function<ResponsePtr(const NodePtr&, const RequestArgumentsContent&)>;
    static constexpr size_t MAX_RECORD_NODES = 10000;
    static constexpr size_t DEFAULT_RECORD_BUDGET = size_t{DapParamParser::DEFAULT_TTD_SIZE} << 20;
    static constexpr size_t ANSWER_SHARE = 4;

    explicit TimeTravelDebugManager(std::shared_ptr<LLDBApiDebugger> owner,
        size_t recordBudget = DEFAULT_RECORD_BUDGET);

    void InitHandlerMaps();
    void CreateRecordNode(const Protocol::StoppedEventBody& body);
    void CreateRecordNode(const std::string& reason);
    void SetRecordNodeContainer(const NodePtr& node);
    static void PushRecordNode(std::vector<NodePtr>& nodes, const NodePtr& node);
    static RequestArgumentsContent BuildRequestArgumentsContent(const Protocol::Request& request);
    void RecordResponse(const RequestArgumentsContent& content, const std::string& command, const ResponsePtr& response);
    void BuildWorkStack(const NodePtr& node);
    void AddNodeToWorkStack(std::vector<NodePtr>& first, std::vector<NodePtr>& second, const NodePtr& node);
    bool IsSupportedReason(const std::string& name) const;
    // The most that the kept answers hold, and the most that one of them may hold.
    size_t RecordBudget() const { return recordBudget; }
    size_t AnswerLimit() const { return recordBudget / ANSWER_SHARE; }
    size_t KeptBytes() const { return keptBytes; }

    static void RecordThreadsResponse(const NodePtr& node, const ResponsePtr& response, const RequestArgumentsContent&);
    static void RecordStackTraceResponse(const NodePtr& node, const ResponsePtr& response,
        const RequestArgumentsContent& content);
    static void RecordScopesResponse(const NodePtr& node, const ResponsePtr& response,
        const RequestArgumentsContent& content);
    static void RecordVariablesResponse(const NodePtr& node, const ResponsePtr& response,
        const RequestArgumentsContent& content);
    static ResponsePtr GetThreadsResponse(const NodePtr& node, const RequestArgumentsContent&);
    static ResponsePtr GetStackTraceResponse(const NodePtr& node, const RequestArgumentsContent& content);
    static ResponsePtr GetScopesResponse(const NodePtr& node, const RequestArgumentsContent& content);
    static ResponsePtr GetVariablesResponse(const NodePtr& node, const RequestArgumentsContent& content);

    // Replay.
    void SetUndoMode(bool enabled);
    bool IsUndoMode() const { return undoMode; }
    void SelectWorkStack(const std::string& key, bool jump);
    void AdjustWorkStack(std::vector<NodePtr>& source, std::vector<NodePtr>& destination, bool untilBreakpoint);
    void AdjustReverseWorkStack(bool untilBreakpoint) { AdjustWorkStack(reverseStack, forwardStack, untilBreakpoint); }
    void AdjustForwardWorkStack(bool untilBreakpoint) { AdjustWorkStack(forwardStack, reverseStack, untilBreakpoint); }
    void AdjustUntilBreakpoint(std::vector<NodePtr>& source, std::vector<NodePtr>& destination);
    static bool IsBreakpointReason(const std::string& name);
    void ResetWorkStacks();
    int32_t GetCurrentNodeId() const;
    bool IsBoundaryReached() const { return !jumpMode && boundaryReached; }
    void SetBoundaryReached(bool reached) { boundaryReached = reached; }
    bool JumpToRecordPoint(int32_t recordPointId);
    std::vector<Protocol::RecordPoint> GetRecordPoints() const;
    void SetRecordPointFilters(const std::vector<std::string>& filters) { recordPointFilters = filters; }
    ResponsePtr GetResponse(const std::string& command, const RequestArgumentsContent& content,
        const std::vector<NodePtr>* stack) const;
    // The stopped body of the current node, or none when nothing is stacked.
    std::optional<Protocol::StoppedEventBody> GetCurrentNodeBody() const;

    // Undo mode: which commands are answered how.
    static bool IsDebugInfoCommand(const std::string& command);
    static bool IsUndoAllowedCommand(const std::string& command);
    static bool IsUndoEventCommand(const std::string& command);
    static bool IsReverseCommand(const std::string& command);
    ResponsePtr GetDebugInfoResponseInUndo(const RequestArgumentsContent& content, const std::string& command,
        int32_t requestSeq);

    const std::map<std::string, Getter>& Getters() const { return getters; }
    std::vector<std::string> GetRecordPointTypes() const;
    // A copy of the record, oldest first.
    std::vector<NodePtr> GetRecordNodes() const;
    std::vector<NodePtr> GetReverseStack() const { return reverseStack; }
    std::vector<NodePtr> GetForwardStack() const { return forwardStack; }

private:
    NodePtr MakeNode(const Protocol::StoppedEventBody& body, const std::string& reasonName);
    NodePtr NewestNode() const;
    ResponsePtr Keepable(const NodePtr& node, const std::string& command, const RequestArgumentsContent& content,
        const ResponsePtr& response);
    void TrimRecord();
    void DropOldestStop();
    void RemoveFromWorkStacks(const NodePtr& node);
    void MoveOne(std::vector<NodePtr>& source, std::vector<NodePtr>& destination);
    bool WalkBackToBreakpoint(std::vector<NodePtr>& source, std::vector<NodePtr>& destination);
    uint32_t NextSeq() const;

    std::map<std::string, Recorder> recorders;
    std::map<std::string, Getter> getters;
    std::map<std::string, std::vector<NodePtr>*> workStacks;
    std::vector<NodePtr> recordNodes;
    std::vector<NodePtr> reverseStack;
    std::vector<NodePtr> forwardStack;
    // The stops that were asked about, oldest first, and what their kept answers hold:
    // message thread only.
    std::deque<NodePtr> askedNodes;
    size_t keptBytes = 0;
    const size_t recordBudget;
    std::vector<std::string> recordPointTypes;
    std::vector<std::string> recordPointFilters;
    mutable std::mutex initMutex;
    std::mutex nodeIdMutex;
    mutable std::mutex recordMutex;
    bool handlersInitialized = false;
    bool undoMode = false;
    bool boundaryReached = false;
    bool jumpMode = false;
    int32_t nodeIdCounter = 0;
    std::string workStackKey = "reverse step";
    const std::string stepKey = "step";
    const std::string reverseStepKey = "reverse step";
    const std::string breakpointKey = "breakpoint";
    const std::string reverseBreakpointKey = "reverse breakpoint";
    std::shared_ptr<LLDBApiDebugger> debugger;
};

}  // namespace Dap

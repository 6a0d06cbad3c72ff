#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "debugger/RecordNode.h"
#include "debugger/RequestArgumentsContent.h"
#include "protocol/ProtocolMessage.h"

namespace Dap {

class LLDBApiDebugger;

// Keeps a history of the debuggee's stops (record nodes) and, when recording is
// switched on ("--ttd=1"), the inspection answers given at each stop, so that a
// replay can answer the same requests later without running the debuggee.
// Nodes are created on the LLDB listener thread and read on the message thread,
// so the record is guarded by its own mutex.
class TimeTravelDebugManager {
public:
    using NodePtr = std::shared_ptr<RecordNode>;
    using ResponsePtr = std::shared_ptr<Protocol::Response>;
    using Recorder = std::function<void(const NodePtr&, const ResponsePtr&, const RequestArgumentsContent&)>;
    using Getter = std::function<ResponsePtr(const NodePtr&, const RequestArgumentsContent&)>;
    static constexpr size_t MAX_RECORD_NODES = 10000;

    explicit TimeTravelDebugManager(std::shared_ptr<LLDBApiDebugger> owner);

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

    const std::map<std::string, Getter>& Getters() const { return getters; }
    std::vector<std::string> GetRecordPointTypes() const;
    // A copy of the record, oldest first.
    std::vector<NodePtr> GetRecordNodes() const;
    std::vector<NodePtr> GetReverseStack() const { return reverseStack; }
    std::vector<NodePtr> GetForwardStack() const { return forwardStack; }

private:
    NodePtr MakeNode(const Protocol::StoppedEventBody& body, const std::string& reasonName);
    NodePtr NewestNode() const;

    std::map<std::string, Recorder> recorders;
    std::map<std::string, Getter> getters;
    std::vector<NodePtr> recordNodes;
    std::vector<NodePtr> reverseStack;
    std::vector<NodePtr> forwardStack;
    std::vector<std::string> recordPointTypes;
    mutable std::mutex initMutex;
    std::mutex nodeIdMutex;
    mutable std::mutex recordMutex;
    bool handlersInitialized = false;
    int32_t nodeIdCounter = 0;
    std::shared_ptr<LLDBApiDebugger> debugger;
};

}  // namespace Dap

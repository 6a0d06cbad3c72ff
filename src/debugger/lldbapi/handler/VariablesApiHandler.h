#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "debugger/lldbapi/ChildPaths.h"
#include "debugger/lldbapi/ContainerNodes.h"
#include "debugger/lldbapi/NodeElements.h"
#include "debugger/lldbapi/STLManualParser.h"
#include "debugger/lldbapi/VariableReferenceStore.h"
#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/InspectionRecords.h"

namespace Dap {

// "variables": the variables of a scope (locals and arguments, statics, globals,
// register sets) or one page of the children of a value, each child with a
// reference of its own when it has children in turn.
class VariablesApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

private:
    using Variables = std::vector<Protocol::Variable>;
    // One page of children, or the message that refuses it.
    using Listing = std::variant<Variables, std::string>;

    ResponsePtr GenerateVariablesResponse(Variables variables);
    ResponsePtr GenerateChildrenResponse(Listing children);
    // key: what the value's reference is drawn for under the listed reference.
    Protocol::Variable CreateVariable(lldb::SBValue value, const std::string& key);
    Protocol::Variable CreatePlainVariable(lldb::SBValue value, const std::string& key);
    Protocol::Variable CreateSiblingVariable(const Protocol::Variable& pattern, lldb::SBValue value,
        const std::string& name, lldb::addr_t address);
    int64_t KeepChildReference(lldb::SBValue value, const std::string& key, const ChildPath& path);
    Protocol::Variable CreateContainerVariable(lldb::SBValue value, const std::string& key);
    Variables GetFrameVariables(lldb::SBFrame frame, lldb::SBValueList list, lldb::ValueType filter);
    Variables GetLocals(lldb::SBFrame frame);
    Variables GetStatics(lldb::SBFrame frame);
    Variables GetGlobals(lldb::SBFrame frame);
    Variables GetRegisterVariables(lldb::SBFrame frame);
    bool ListsElements(const ReferenceRecord& record);
    Listing GetValueChildren(lldb::SBValue value, int64_t start, int64_t count);
    std::optional<Variables> ReadNodeChildren(lldb::SBValue value, ContainerNodes& nodes, uint32_t total, uint32_t begin,
        uint32_t end, bool askLLDB);
    Variables GetRawChildren(lldb::SBValue value, int64_t start, int64_t count);
    // Children [begin, end), asked of LLDB one at a time.
    Variables ListChildren(lldb::SBValue value, int64_t begin, int64_t end);
    std::optional<Listing> GetContainerChildren(lldb::SBValue value, int64_t start, int64_t count);
    void AppendElements(const STLManualParser::ElementRun& run, Variables& variables);

    int64_t variablesReference = 0;
    // The expression path of what variablesReference names, the prefix of its
    // children's paths; nothing when no expression names it.
    std::optional<std::string> parentPath;
    std::optional<ChildPathFinder> childPaths;
    // The role in a container's keys of what variablesReference names.
    KeyRole keyRole = KeyRole::NONE;
};

}  // namespace Dap

#pragma once

#include <optional>
#include <string>

#include "debugger/lldbapi/VariableReferenceStore.h"
#include "debugger/lldbapi/handler/RequestApiHandlerBase.h"
#include "protocol/InspectionArguments.h"

namespace Dap {

// "setVariable": writes a new value, given as text, into a variable or child that
// an earlier variables answer listed; a reference's object is written. The text
// may be any expression of the variable's frame; boolean and character literals
// become numbers first.
class SetVariableApiHandler : public RequestApiHandlerBase {
public:
    using RequestApiHandlerBase::RequestApiHandlerBase;

    ResponsePtr HandleRequest(RequestPtr taken) override;

    // 'A', '\n', '\xff' or '\377' as the decimal code for a signed or unsigned char.
    static std::string ConvertCharLiteral(const std::string& text, bool targetIsUnsigned);

private:
    // The text LLDB is handed to assign the value.
    std::string ResolveNewValue(lldb::SBValue value, lldb::SBFrame frame, const std::string& typed);
    ResponsePtr CreateSetVariableResult(int64_t containerReference, lldb::SBValue value);
    // Whether the child assigned is a key of a container, or lies in one.
    bool AssignsKey(const ReferenceRecord& record, const Protocol::SetVariableArguments& args) const;
    bool IsManualContainer(lldb::SBValue container) const;
    bool IsReadableContainer(lldb::SBValue container) const;
    // path: the container as an expression of its frame.
    ResponsePtr SetContainerElementValue(const Protocol::SetVariableArguments& args, lldb::SBValue container,
        const std::string& path);
    std::optional<ResponsePtr> WriteInPlace(lldb::SBValue element, lldb::SBValue listed, lldb::SBFrame frame,
        const std::string& typed);

    // What became of a write of the resolved text into a value: held by the debuggee,
    // refused by LLDB (with its reason, when it gave one), or written to a copy that
    // the debuggee does not hold.
    struct Write {
        enum class Outcome { HELD, REFUSED, NOT_HELD } outcome;
        std::string reason;
    };
    Write WriteResolved(lldb::SBValue value, lldb::SBFrame frame, const std::string& typed);
};

}  // namespace Dap

/*
 * Resolves a name in a frame by trying variable lookups of one kind after another and returning
 * the first valid value, then the generic FindVariable; only when all of them fail does
 * FindValueInFrame evaluate the name as an expression.
 */
#include "debugger/lldbapi/FindValueInFrame.h"

namespace Dap {
namespace {

using Lookup = lldb::SBValue (*)(lldb::SBFrame&, const char*);

template <lldb::ValueType KIND>
lldb::SBValue FindOfKind(lldb::SBFrame& frame, const char* name)
{
    return frame.FindValue(name, KIND);
}

lldb::SBValue FindStaticInScope(lldb::SBFrame& frame, const char* name)
{
    // Statics only, with arguments and locals excluded, and only those in scope.
    return frame.GetVariables(false, false, true, true).GetFirstValueByName(name);
}

lldb::SBValue FindAnyVariable(lldb::SBFrame& frame, const char* name)
{
    return frame.FindVariable(name);
}

// The order picks the winner when a name fits several kinds, so a local shadows a global.
const Lookup LOOKUPS[] = {
    FindOfKind<lldb::eValueTypeVariableLocal>,
    FindOfKind<lldb::eValueTypeVariableArgument>,
    FindOfKind<lldb::eValueTypeVariableGlobal>,
    FindOfKind<lldb::eValueTypeVariableStatic>,
    FindStaticInScope,
    FindOfKind<lldb::eValueTypeConstResult>,
    FindOfKind<lldb::eValueTypeVariableThreadLocal>,
    FindAnyVariable,
};

}  // namespace

lldb::SBValue FindVariableInFrame(const lldb::SBFrame& frame, const std::string& name)
{
    // The lookups need a non-const frame, so the argument is copied.
    lldb::SBFrame searched = frame;
    for (Lookup lookup : LOOKUPS) {
        lldb::SBValue found = lookup(searched, name.c_str());
        if (found.IsValid()) {
            return found;
        }
    }
    return lldb::SBValue();
}

lldb::SBValue FindValueInFrame(const lldb::SBFrame& frame, const std::string& name)
{
    lldb::SBValue found = FindVariableInFrame(frame, name);
    if (found.IsValid()) {
        return found;
    }
    lldb::SBFrame searched = frame;
    return searched.EvaluateExpression(name.c_str());
}

}  // namespace Dap

// Runs LLDB command lines through the debugger's command interpreter.
#include "common/CommonUtils.h"
#include "debugger/lldbapi/LLDBApiDebugger.h"

namespace Dap {

bool LLDBApiDebugger::ExecCommand(const std::string& command, std::string& output, bool& succeeded)
{
    // Both outputs are reset first, so a caller that gets false never sees an earlier command's
    // text or verdict.
    succeeded = false;
    output.clear();
    LOGI("Send Command to Debugger : ", command);
    if (!sbDebugger.IsValid() || !sbDebugger.GetCommandInterpreter().IsValid()) {
        return false;
    }
    lldb::SBCommandReturnObject result;
    // The false argument keeps the command out of the interpreter's history.
    sbDebugger.GetCommandInterpreter().HandleCommand(command.c_str(), result, false);
    if (!result.IsValid()) {
        return false;
    }
    output = result.GetOutput() != nullptr ? result.GetOutput() : "";
    // A command that prints nothing to its output, such as a failing one, falls back to the
    // result's description, with the two fixed lead texts trimmed off.
    if (output.empty()) {
        lldb::SBStream description;
        result.GetDescription(description);
        output = description.GetData() != nullptr ? description.GetData() : "";
        output = CommonUtils::Trim(output, "Error:  ", 1);
        output = CommonUtils::Trim(output, "Success\nError Message:\n", 1);
    }
    succeeded = result.Succeeded();
    LOGI("Result of Command : ", succeeded ? "Success" : "Failed", ", ", output);
    return true;
}

// For callers that only need to know whether the interpreter ran the command.
bool LLDBApiDebugger::ExecCommand(const std::string& command)
{
    std::string output;
    bool succeeded = false;
    return ExecCommand(command, output, succeeded);
}

}  // namespace Dap

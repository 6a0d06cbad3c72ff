#pragma once

#include <string>

namespace Dap::ExceptionFunctions {

// The C++ runtime functions where an exception is caught and where it is thrown
// (or thrown again). Exception breakpoints are made on them by name: LLDB's own
// exception breakpoints look the language runtime up while they resolve, under a
// lock that LLDB's process thread takes in the opposite order while it evaluates a
// breakpoint condition, and the two deadlock when one is set while the debuggee
// runs through a conditional breakpoint.
inline const char* CATCH[] = {"__cxa_begin_catch"};
inline const char* THROW[] = {"__cxa_throw", "__cxa_rethrow"};

// Whether LLDB's description of a breakpoint names one of these functions as a
// breakpoint name (quoted), rather than as the place of a location.
inline bool NamedIn(const std::string& description)
{
    for (const char* function : {CATCH[0], THROW[0], THROW[1]}) {
        if (description.find("'" + std::string(function) + "'") != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace Dap::ExceptionFunctions

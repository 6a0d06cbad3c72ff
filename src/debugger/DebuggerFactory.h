#pragma once

#include <memory>

#include "common/DebugOption.h"
#include "debugger/Debugger.h"

namespace Dap {

// A new debugger for the option's debugger type; empty for every type but the LLDB API.
std::shared_ptr<Debugger> CreateDebugger(const DebugOption& option);

}  // namespace Dap

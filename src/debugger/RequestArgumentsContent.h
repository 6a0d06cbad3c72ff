#pragma once

#include <variant>

#include "protocol/InspectionArguments.h"

namespace Dap {

// The arguments of the inspection request an answer belongs to. A request of any
// other command gives the first alternative with threadId -1 and nothing else set.
using RequestArgumentsContent =
    std::variant<Protocol::StackTraceArguments, Protocol::ScopesArguments, Protocol::VariablesArguments>;

}  // namespace Dap

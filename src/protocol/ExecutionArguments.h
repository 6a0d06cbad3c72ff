#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/EnumNames.h"

namespace Dap::Protocol {

// The commands that only name the thread they act on.
struct ThreadArguments {
    int64_t threadId = -1;

    bool operator==(const ThreadArguments&) const = default;
};

using ContinueArguments = ThreadArguments;
using PauseArguments = ThreadArguments;
using ReverseContinueArguments = ThreadArguments;
using ContinueInReverseArguments = ThreadArguments;
using StepInReverseArguments = ThreadArguments;

// The stepping commands: a thread and how far one step goes.
struct SteppingArguments {
    int64_t threadId = -1;
    std::optional<SteppingGranularity> granularity;

    bool operator==(const SteppingArguments&) const = default;
};

using NextArguments = SteppingArguments;
using StepOutArguments = SteppingArguments;
using ReverseStepOverArguments = SteppingArguments;

struct StepInArguments {
    int64_t threadId = -1;
    int64_t targetId = -1;
    std::optional<SteppingGranularity> granularity;

    bool operator==(const StepInArguments&) const = default;
};

struct UndoArguments {
    bool undoEnable = false;

    bool operator==(const UndoArguments&) const = default;
};

// Where to move the execution point; the back end picks the kind of jump from what is set.
struct SetExecutionPointArguments {
    std::optional<std::string> sourcePath;
    std::optional<int64_t> line;
    std::optional<std::string> instructionReference;

    bool operator==(const SetExecutionPointArguments&) const = default;
};

struct RecordPointsArguments {
    std::vector<std::string> filters;  // record point types to list

    bool operator==(const RecordPointsArguments&) const = default;
};

struct GotoRecordPointArguments {
    int32_t recordPointId = -1;

    bool operator==(const GotoRecordPointArguments&) const = default;
};

}  // namespace Dap::Protocol

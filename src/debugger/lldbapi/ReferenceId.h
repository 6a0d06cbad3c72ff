#pragma once

#include <cstdint>
#include <mutex>

namespace Dap {

// Frames, scopes and value containers are named to the client by ids from one
// process-wide counter, so a number stands for one thing only.
struct ReferenceIdGenerator {
    static constexpr int32_t FIRST_ID = 1000;

    std::mutex mutex;
    int32_t counter = FIRST_ID;
};

// The generator of the process, created on first use.
ReferenceIdGenerator& GetReferenceIdGenerator();

// 1000, 1001, ... up to the largest signed 32-bit value less one, then 1000 again.
int32_t NextReferenceId(ReferenceIdGenerator& generator);

}  // namespace Dap

#pragma once

#include <cstdint>
#include <mutex>

namespace Dap {

// A process-wide counter of ids: 0, 1, ..., 2113929214, then 0 again.
struct IdGenerator {
    int32_t counter = 0;
    std::mutex mutex;
};

int NextId(IdGenerator& generator);

IdGenerator& GetChannelIdGenerator();
IdGenerator& GetChannelServerIdGenerator();
IdGenerator& GetLoopIdGenerator();

}  // namespace Dap

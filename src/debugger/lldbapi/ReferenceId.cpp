/*
 * One shared counter, guarded by its mutex, hands out every reference id.
 */
#include "debugger/lldbapi/ReferenceId.h"

#include <limits>

namespace Dap {

ReferenceIdGenerator& GetReferenceIdGenerator()
{
    static ReferenceIdGenerator generator;
    return generator;
}

int32_t NextReferenceId(ReferenceIdGenerator& generator)
{
    std::lock_guard<std::mutex> lock(generator.mutex);
    // The largest int32 value is never returned: the counter restarts here instead.
    if (generator.counter == std::numeric_limits<int32_t>::max()) {
        generator.counter = ReferenceIdGenerator::FIRST_ID + 1;
        return ReferenceIdGenerator::FIRST_ID;
    }
    return generator.counter++;
}

}  // namespace Dap

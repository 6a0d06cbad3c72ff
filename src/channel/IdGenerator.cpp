/*
 * Hands out ids from three process-wide counters, for channels, servers and loops, each behind its
 * own mutex.
 */
#include "channel/IdGenerator.h"

namespace Dap {
namespace {

constexpr int32_t LAST_ID = 2113929214;

}  // namespace

int NextId(IdGenerator& generator)
{
    std::lock_guard<std::mutex> lock(generator.mutex);
    // Once LAST_ID has been returned the counter is past it, so this call returns 0 and the next
    // returns 1.
    if (generator.counter > LAST_ID) {
        generator.counter = 1;
        return 0;
    }
    return generator.counter++;
}

IdGenerator& GetChannelIdGenerator()
{
    static IdGenerator generator;
    return generator;
}

IdGenerator& GetChannelServerIdGenerator()
{
    static IdGenerator generator;
    return generator;
}

IdGenerator& GetLoopIdGenerator()
{
    static IdGenerator generator;
    return generator;
}

}  // namespace Dap

#include "platform/WindowsPlatform.h"

#include <signal.h>
#include <sys/random.h>

#include "common/Log.h"

int32_t WindowsPlatform::InterruptProcess(int32_t processId)
{
    // A pid of 0 or below would signal a whole process group, never a single debuggee.
    if (processId <= 0 || kill(processId, SIGTRAP) != 0) {
        LOGE("Call DebugBreakProcess failed !");
        return -1;
    }
    return 0;
}

uint32_t WindowsPlatform::GetRandomNumber()
{
    uint32_t value = 0;
    ssize_t got = getrandom(&value, static_cast<size_t>(randomByteCount), 0);
    return got == randomByteCount ? value : 0;
}

std::string WindowsPlatform::GetPlatformString()
{
    return "";
}

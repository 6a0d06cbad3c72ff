#pragma once

#include <cstdint>
#include <string>

// The small operating-system interface the adapter needs beyond the standard library.
class Platform {
public:
    virtual ~Platform() = default;
    // 0 when the process was broken into, -1 otherwise.
    virtual int32_t InterruptProcess(int32_t processId) = 0;
    // A random value from the system's cryptographic generator; 0 when it failed.
    virtual uint32_t GetRandomNumber() = 0;
    virtual std::string GetPlatformString() = 0;
};

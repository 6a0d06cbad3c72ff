#pragma once

#include "platform/Platform.h"

// The platform helper of this build. The name is kept from the product's Windows
// origin; on Linux a break-in is SIGTRAP and random numbers come from getrandom.
class WindowsPlatform : public Platform {
public:
    int32_t InterruptProcess(int32_t processId) override;
    uint32_t GetRandomNumber() override;
    std::string GetPlatformString() override;

private:
    int32_t randomByteCount = 4;
};

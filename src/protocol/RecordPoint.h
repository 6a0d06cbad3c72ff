#pragma once

#include <cstdint>
#include <string>

namespace Dap::Protocol {

// One recorded stop that the client can jump back to.
struct RecordPoint {
    int32_t id = 0;
    std::string dateTimeStamp;
    std::string type;

    bool operator==(const RecordPoint&) const = default;
};

}  // namespace Dap::Protocol

#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "protocol/EventBodies.h"
#include "protocol/ProtocolMessage.h"

namespace Dap {

// One recorded stop of the debuggee and the inspection answers given while it
// was the newest stop. The answers are the very response objects that were sent.
struct RecordNode {
    using StoredResponse = std::shared_ptr<Protocol::Response>;

    int32_t id = 0;
    std::string dateTimeStamp;  // local time of the stop, with milliseconds
    Protocol::StoppedEventBody body;
    std::string reasonName;
    std::map<std::string, StoredResponse> threadsResponses;                             // command
    std::map<std::pair<int64_t, std::string>, StoredResponse> stackTraceResponses;      // threadId, command
    std::map<std::pair<int64_t, std::string>, StoredResponse> scopesResponses;          // frameId, command
    std::map<std::tuple<int64_t, int64_t, std::string>, StoredResponse> variablesResponses;  // reference, start, command
    // What the kept answers hold in memory, about; read and written on the message thread.
    size_t answerBytes = 0;
};

}  // namespace Dap

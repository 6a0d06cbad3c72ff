#pragma once

#include <string>

#include "protocol/ProtocolMessage.h"

namespace Dap {

// What a debugger calls to send: the session frames each message and writes it to its
// channel. The sender keeps ownership of the message.
class DebuggerMessageHandler {
public:
    virtual void OnDebuggerResponse(const Protocol::Response& response) = 0;
    virtual void OnDebuggerEvent(const Protocol::Event& event) = 0;
    virtual void OnDebuggerRequest(const Protocol::Request&) {}
    virtual void OnDebuggerError(const int& code, const std::string& message) = 0;
    virtual void OnDebuggerExit(const int& exitCode) = 0;
    virtual ~DebuggerMessageHandler() = default;
};

}  // namespace Dap

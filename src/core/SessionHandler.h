#pragma once

namespace Dap {

// Told when a session has ended; the socket server keeps its sessions through it.
class SessionHandler {
public:
    virtual ~SessionHandler() = default;
    virtual void OnSessionClosed(int sessionId) = 0;
};

}  // namespace Dap

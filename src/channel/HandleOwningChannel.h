#pragma once

#include <memory>
#include <string>

#include "channel/Channel.h"

namespace Dap {

// A channel whose libuv handles are members: while they close it keeps itself alive,
// so that a server or a caller may drop it at any time without libuv touching freed
// memory. Must be owned by a std::shared_ptr.
class HandleOwningChannel : public Channel, public std::enable_shared_from_this<HandleOwningChannel> {
public:
    // The texts of the failures of WriteData; without emptyData, empty data is dropped silently.
    struct WriteTexts {
        const char* notConnected;
        const char* emptyData;
        const char* writeFailed;
    };

    HandleOwningChannel(int32_t type, const WriteTexts& writeTexts);

    bool Close() override;
    int WriteData(const std::string& data) override;

protected:
    // Stops reading, shuts down and closes every handle of the kind.
    virtual void CloseHandles() = 0;
    // The stream that WriteData writes to.
    virtual uv_stream_t* OutputStream() = 0;
    void CloseUvHandle(uv_handle_t* handle) override;
    // True once the handles have begun to close; they are never opened again.
    bool HandlesClosed();

private:
    static void HandleClosedCb(uv_handle_t* handle);

    WriteTexts writeTexts;
    bool handlesClosed = false;
    int closingHandles = 0;
    std::shared_ptr<HandleOwningChannel> closingSelf;
};

}  // namespace Dap

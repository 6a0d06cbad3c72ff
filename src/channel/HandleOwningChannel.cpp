/*
 * Shared close and write logic for channels that own libuv handles. Close runs once and calls the
 * subclass's CloseHandles, which closes each handle through CloseUvHandle. The first such close
 * pins the channel with a shared_ptr to itself, and the last close callback drops it.
 */
#include "channel/HandleOwningChannel.h"

namespace Dap {

HandleOwningChannel::HandleOwningChannel(int32_t type, const WriteTexts& writeTexts)
    : Channel(type), writeTexts(writeTexts)
{
}

bool HandleOwningChannel::Close()
{
    if (isConnected.exchange(false)) {
        CloseHandles();
        NotifyClose();
    }
    return true;
}

int HandleOwningChannel::WriteData(const std::string& data)
{
    if (!isConnected) {
        NotifyError(-1, writeTexts.notConnected);
        return -1;
    }
    if (data.empty()) {
        if (writeTexts.emptyData != nullptr) {
            NotifyError(128, writeTexts.emptyData);
        }
        return 0;
    }
    int status = WriteStream(OutputStream(), data);
    if (status != 0) {
        NotifyError(status, writeTexts.writeFailed);
    }
    return status;
}

bool HandleOwningChannel::HandlesClosed()
{
    return handlesClosed;
}

void HandleOwningChannel::CloseUvHandle(uv_handle_t* handle)
{
    handlesClosed = true;
    // A handle that was never opened has no loop.
    if (handle->loop == nullptr || uv_is_closing(handle)) {
        return;
    }
    // With two handles the count goes from 0 to 1, taking the reference, then to 2; their
    // callbacks bring it to 1 and then to 0, which releases it.
    if (closingHandles++ == 0) {
        closingSelf = weak_from_this().lock();
    }
    uv_close(handle, HandleClosedCb);
}

void HandleOwningChannel::HandleClosedCb(uv_handle_t* handle)
{
    // handle->data holds a Channel*, so it is cast back to that base before the downcast.
    auto* channel = static_cast<HandleOwningChannel*>(static_cast<Channel*>(handle->data));
    if (--channel->closingHandles == 0) {
        // May destroy the channel: nothing is touched after this.
        auto self = std::move(channel->closingSelf);
    }
}

}  // namespace Dap

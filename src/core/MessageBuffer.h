#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "protocol/ProtocolMessage.h"

namespace Dap {

// The receive buffer of one debug session. The channel's loop thread appends the
// client's bytes in whatever pieces they arrive; the session's message thread takes
// whole DAP frames ("Content-Length:" header, blank line, JSON body) out one at a time.
class MessageBuffer {
public:
    MessageBuffer() = default;
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;

    void Append(const std::string& data);

    // The next complete message, converted to a request or a response. Empty when no
    // complete frame is buffered or when the frame taken out could not be converted.
    std::unique_ptr<Protocol::ProtocolMessage> Pop();

    // The body of the next complete frame, consumed from the buffer; empty when none
    // is complete. Bytes before "Content-Length:" and invalid headers are dropped.
    std::optional<std::string> PopBody();

    // False once every complete frame has been taken out: only bytes that came after
    // the last search can hold another.
    bool MayHoldFrame();

private:
    enum class Cut { FRAME, DROPPED, INCOMPLETE };

    Cut CutFrame(std::string& body);
    // Moves the front past count bytes that are done with.
    void Consume(size_t count);
    void Compact();

    std::mutex mutex;
    std::string buffer;
    // Bytes at the front of buffer that are consumed already; they are erased in
    // bulk so that taking many small frames from one big read stays linear.
    size_t consumed = 0;
    // How many bytes from the front a header there already has been searched for its
    // blank line: each search starts where the last one stopped, so input that arrives
    // in many pieces is searched once, not once per piece.
    size_t headerScanned = 0;
    // Set by Append, cleared when a search found nothing complete: an incomplete
    // frame is searched (and logged) again only once more bytes have come.
    bool hasNewBytes = false;
};

// "Content-Length: " + the byte count of body + "\r\n\r\n", to be put in front of body.
std::string GetContentLengthHeader(const std::string& body);

}  // namespace Dap

#include "core/MessageBuffer.h"

#include <charconv>
#include <string_view>

#include "common/Log.h"

namespace Dap {
namespace {

const std::string HEADER_NAME = "Content-Length:";
const std::string HEADER_END = "\r\n\r\n";
constexpr std::string_view HEADER_BLANKS = " \t\r\n\f\v";

// The length a header states, or -1 unless the whole header is "Content-Length:",
// optional white space and decimal digits whose value fits a signed 32-bit integer.
// Read by hand rather than by a regular expression: a client's header can be any size.
int GetBodyLength(std::string_view head)
{
    LOGI("Head length string: ", head);
    std::string_view rest = head.substr(HEADER_NAME.size());
    size_t digitsStart = rest.find_first_not_of(HEADER_BLANKS);
    if (digitsStart == std::string_view::npos) {
        return -1;
    }
    std::string_view digits = rest.substr(digitsStart);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return -1;
    }
    int value = -1;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        value = -1;
    }
    LOGI("Get body length from head = ", value);
    return value;
}

}  // namespace

void MessageBuffer::Append(const std::string& data)
{
    std::lock_guard<std::mutex> lock(mutex);
    buffer.append(data);
    hasNewBytes = true;
}

std::optional<std::string> MessageBuffer::PopBody()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::optional<std::string> body;
    while (hasNewBytes && !body) {
        std::string cut;
        switch (CutFrame(cut)) {
            case Cut::FRAME:
                body = std::move(cut);
                break;
            case Cut::INCOMPLETE:
                hasNewBytes = false;
                break;
            case Cut::DROPPED:
                break;
        }
    }
    Compact();
    return body;
}

MessageBuffer::Cut MessageBuffer::CutFrame(std::string& body)
{
    std::string_view unread = std::string_view(buffer).substr(consumed);
    size_t headStart = unread.find(HEADER_NAME);
    if (headStart == std::string_view::npos) {
        return Cut::INCOMPLETE;
    }
    consumed += headStart;
    unread.remove_prefix(headStart);
    size_t headLength = unread.find(HEADER_END);
    if (headLength == std::string_view::npos) {
        return Cut::INCOMPLETE;
    }
    int bodyLength = GetBodyLength(unread.substr(0, headLength));
    size_t bodyStart = headLength + HEADER_END.size();
    if (bodyLength < 0) {
        LOGE("The value of \"Content-Length\" is invalid!");
        consumed += bodyStart;
        return Cut::DROPPED;
    }
    LOGI("Head length = ", headLength, ", body length = ", bodyLength);
    if (unread.size() - bodyStart < static_cast<size_t>(bodyLength)) {
        LOGW("The message is incomplete, waiting...");
        return Cut::INCOMPLETE;
    }
    body.assign(unread.substr(bodyStart, bodyLength));
    consumed += bodyStart + bodyLength;
    return Cut::FRAME;
}

void MessageBuffer::Compact()
{
    if (consumed == buffer.size() || consumed > buffer.size() / 2) {
        buffer.erase(0, consumed);
        consumed = 0;
    }
}

std::string GetContentLengthHeader(const std::string& body)
{
    return "Content-Length: " + std::to_string(body.size()) + HEADER_END;
}

}  // namespace Dap

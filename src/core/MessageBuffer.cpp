#include "core/MessageBuffer.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string_view>

#include "common/Log.h"
#include "common/LogMask.h"
#include "protocol/RequestManager.h"
#include "protocol/ResponseManager.h"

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

constexpr int TYPE_REQUEST = 0;
constexpr int TYPE_RESPONSE = 1;
constexpr int TYPE_EVENT = 2;
constexpr int TYPE_OTHER = 3;
constexpr size_t MAX_NESTING_DEPTH = 512;

// Whether the arrays and objects of a JSON text nest deeper than the limit; checked
// before parsing, since writing a parsed value back out recurses once per level.
bool NestsTooDeeply(std::string_view body)
{
    size_t depth = 0;
    bool inString = false;
    for (size_t at = 0; at < body.size(); ++at) {
        char c = body[at];
        if (inString) {
            at += c == '\\' ? 1 : 0;
            inString = c != '"';
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_NESTING_DEPTH) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// 0 request, 1 response, 2 event, 3 anything else.
int GetMessageType(const std::string& body)
{
    if (NestsTooDeeply(body)) {
        LOGE("Body nests deeper than ", MAX_NESTING_DEPTH, " levels, body dropped.");
        return TYPE_OTHER;
    }
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(body);
    } catch (const nlohmann::json::parse_error&) {
        LOGE("Occurs an exception when parse body string, body string:\n", PasswordsMasked{body});
        return TYPE_OTHER;
    }
    if (!value.is_object() || !value.contains("type")) {
        LOGE("Body is not dap message, body string:\n", PasswordsMasked{body});
        return TYPE_OTHER;
    }
    LOGI("Body string: \n", PasswordsMaskedJson{value});
    const nlohmann::json& type = value["type"];
    if (type == "request") {
        return TYPE_REQUEST;
    }
    if (type == "response") {
        return TYPE_RESPONSE;
    }
    return type == "event" ? TYPE_EVENT : TYPE_OTHER;
}

}  // namespace

void MessageBuffer::Append(const std::string& data)
{
    std::lock_guard<std::mutex> lock(mutex);
    buffer.append(data);
    hasNewBytes = true;
}

std::unique_ptr<Protocol::ProtocolMessage> MessageBuffer::Pop()
{
    std::optional<std::string> body = PopBody();
    if (!body) {
        return nullptr;
    }
    // Nothing a client sends may end the process: a body whose conversion throws (a "seq"
    // that is not a number, for example) is dropped like one that cannot be converted.
    try {
        switch (GetMessageType(*body)) {
            case TYPE_REQUEST:
                return RequestManager::GetInstance().FromJson(*body);
            case TYPE_RESPONSE:
                return ResponseManager::GetInstance().ToResponse(*body);
            default:
                LOGI("Pop useless message.");
                return nullptr;
        }
    } catch (const std::exception& e) {
        LOGE("Message conversion failed, message dropped, what: ", e.what(), ", body string:\n",
            PasswordsMasked{*body});
    } catch (...) {
        LOGE("Message conversion failed, message dropped, body string:\n", PasswordsMasked{*body});
    }
    return nullptr;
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

bool MessageBuffer::MayHoldFrame()
{
    std::lock_guard<std::mutex> lock(mutex);
    return hasNewBytes;
}

MessageBuffer::Cut MessageBuffer::CutFrame(std::string& body)
{
    std::string_view unread = std::string_view(buffer).substr(consumed);
    size_t headStart = unread.find(HEADER_NAME);
    if (headStart == std::string_view::npos) {
        // Only the last bytes may still begin a header; the rest would be dropped as
        // leading bytes anyway, and is not searched again when more arrive.
        Consume(unread.size() - std::min(unread.size(), HEADER_NAME.size() - 1));
        return Cut::INCOMPLETE;
    }
    Consume(headStart);
    unread.remove_prefix(headStart);
    // The search for the blank line resumes just before where the last one ended.
    size_t headLength = unread.find(HEADER_END, headerScanned - std::min(headerScanned, HEADER_END.size() - 1));
    if (headLength == std::string_view::npos) {
        headerScanned = unread.size();
        return Cut::INCOMPLETE;
    }
    int bodyLength = GetBodyLength(unread.substr(0, headLength));
    size_t bodyStart = headLength + HEADER_END.size();
    if (bodyLength < 0) {
        LOGE("The value of \"Content-Length\" is invalid!");
        Consume(bodyStart);
        return Cut::DROPPED;
    }
    LOGI("Head length = ", headLength, ", body length = ", bodyLength);
    if (unread.size() - bodyStart < static_cast<size_t>(bodyLength)) {
        LOGW("The message is incomplete, waiting...");
        return Cut::INCOMPLETE;
    }
    body.assign(unread.substr(bodyStart, bodyLength));
    Consume(bodyStart + bodyLength);
    return Cut::FRAME;
}

void MessageBuffer::Consume(size_t count)
{
    if (count > 0) {
        consumed += count;
        headerScanned = 0;
    }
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

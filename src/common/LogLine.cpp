#include "common/LogLine.h"

#include <algorithm>
#include <memory>

namespace Dap {
namespace {

// Room for the note of a cut and the line break.
constexpr std::size_t NOTE_ROOM = 64;
// A character of UTF-8 has at most three bytes after its first.
constexpr std::size_t MAX_CONTINUATION_BYTES = 3;

bool IsContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The JSON library's writer target, pointed at a log line.
class LineOutput : public nlohmann::detail::output_adapter_protocol<char> {
public:
    explicit LineOutput(LogLine& line) : line_(line) {}
    void write_character(char c) override { line_.Append(c); }
    void write_characters(const char* s, std::size_t length) override { line_.Append(std::string_view(s, length)); }

private:
    LogLine& line_;
};

// How many of the kept bytes of a message over the bound the line shows: the bound's
// worth, less the start of a character that does not fit whole.
std::size_t CutAt(std::string_view kept)
{
    for (std::size_t cut = LogLine::MESSAGE_BOUND; cut + MAX_CONTINUATION_BYTES >= LogLine::MESSAGE_BOUND; --cut) {
        if (!IsContinuationByte(kept[cut])) {
            return cut;
        }
    }
    return LogLine::MESSAGE_BOUND;  // no character starts near the bound: not UTF-8 text
}

}  // namespace

LogLine::LogLine(std::initializer_list<std::string_view> header, std::size_t messageHint)
{
    std::size_t headerBytes = 0;
    for (std::string_view part : header) {
        headerBytes += part.size();
    }
    // One byte beyond the bound tells whether the cut falls inside a character.
    text_.reserve(headerBytes + std::min(messageHint, MESSAGE_BOUND + 1) + NOTE_ROOM);
    for (std::string_view part : header) {
        text_.append(part);
    }
    messageStart_ = text_.size();
}

void LogLine::Append(std::string_view text)
{
    if (messageBytes_ <= MESSAGE_BOUND) {
        text_.append(text.substr(0, MESSAGE_BOUND + 1 - messageBytes_));
    }
    messageBytes_ += text.size();
}

void LogLine::AppendJson(const nlohmann::json& value, int indent)
{
    nlohmann::detail::serializer<nlohmann::json> writer(std::make_shared<LineOutput>(*this), ' ',
        nlohmann::json::error_handler_t::replace);
    writer.dump(value, indent >= 0, false, static_cast<unsigned int>(std::max(indent, 0)));
}

const std::string& LogLine::Finish()
{
    if (messageBytes_ > MESSAGE_BOUND) {
        const std::size_t shown = CutAt(std::string_view(text_).substr(messageStart_));
        text_.resize(messageStart_ + shown);
        text_.append(" ... [cut after ").append(std::to_string(shown)).append(" of ");
        text_.append(std::to_string(messageBytes_)).append(" bytes]");
    }
    text_ += '\n';
    return text_;
}

}  // namespace Dap

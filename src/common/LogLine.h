#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Dap {

// One log line as its pieces are written into it: the header (time, level, place), then
// the message, of which the line keeps at most MESSAGE_BOUND bytes. The rest is only
// counted: a message of 35 MB (a variables answer of 100,000 children) costs its line no
// memory and the log no disk, and the line says how long it was.
class LogLine {
public:
    // A page of a hundred children or a stack of a hundred frames fits whole; a longer
    // message shows its first screens.
    static constexpr std::size_t MESSAGE_BOUND = 64 * 1024;

    // header: the parts of the line before its message; messageHint: the message's
    // length where it is known beforehand, for the line's room.
    LogLine(std::initializer_list<std::string_view> header, std::size_t messageHint);

    void Append(std::string_view text);
    void Append(char c)
    {
        if (messageBytes_++ <= MESSAGE_BOUND) {
            text_ += c;
        }
    }
    // The value's JSON text as the library's dump gives it with this indent (-1: compact),
    // invalid UTF-8 replaced: written and counted without ever being held whole.
    void AppendJson(const nlohmann::json& value, int indent);

    // The line with its "\n": a message over the bound ends, at a character's start, in
    // " ... [cut after <shown> of <whole> bytes]".
    const std::string& Finish();

private:
    std::string text_;
    std::size_t messageStart_ = 0;
    std::size_t messageBytes_ = 0;
};

}  // namespace Dap

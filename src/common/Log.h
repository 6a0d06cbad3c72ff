#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <type_traits>

#include "common/LogFormat.h"
#include "common/LogLevel.h"
#include "common/LogLine.h"
#include "common/Logger.h"
#include "common/TimeUtil.h"

namespace Dap {

// The one mutex every log call takes: lines of different threads never mix.
std::mutex& LogMutex();

// The text after the last "/" or "\" of a compile-time source path.
std::string GetSourceFileName(const std::string& path);

namespace Detail {

// Appends one message piece as stream output would write it, without a stream
// for the common cases: the log call must stay cheap.
template <typename Piece>
void AppendPiece(LogLine& line, const Piece& piece)
{
    if constexpr (requires { piece.AppendTo(line); }) {
        piece.AppendTo(line);
    } else if constexpr (std::is_convertible_v<const Piece&, const char*>) {
        const char* text = piece;
        if (text != nullptr) {
            line.Append(text);
        }
    } else if constexpr (std::is_same_v<Piece, std::string>) {
        line.Append(piece);
    } else if constexpr (std::is_same_v<Piece, bool>) {
        line.Append(piece ? '1' : '0');
    } else if constexpr (std::is_integral_v<Piece> && !std::is_same_v<Piece, char>) {
        line.Append(std::to_string(piece));
    } else if constexpr (std::is_same_v<Piece, nlohmann::json>) {
        line.AppendJson(piece, -1);
    } else {
        std::ostringstream text;
        text << piece;
        line.Append(text.str());
    }
}

// The room a piece takes in the line, where it is known without writing it: a line
// with a large piece is given its room (up to the bound) at once instead of growing to it.
template <typename Piece>
std::size_t PieceSizeHint(const Piece& piece)
{
    if constexpr (requires { piece.SizeHint(); }) {
        return piece.SizeHint();
    } else if constexpr (std::is_same_v<Piece, std::string>) {
        return piece.size();
    } else {
        return 0;
    }
}

}  // namespace Detail

// True when a line of this level passes the current logger's threshold.
inline bool LogAccepts(LogLevel level)
{
    return Logger::GetInstance().Accepts(level);
}

// Writes one complete, flushed line: "[FERRAND] | time | [Tag] (file, function, line: n) | pieces",
// the pieces' text cut as LogLine cuts it. The pieces are only turned into text when the
// line passes the level threshold.
template <typename... Pieces>
void Log(LogLevel level, const std::string& file, const std::string& function, int line,
    const Pieces&... pieces)
{
    std::lock_guard<std::mutex> lock(LogMutex());
    Logger& logger = Logger::GetInstance();
    if (!logger.Accepts(level)) {
        return;
    }
    std::string location = LogFormat::GetInstance().GetLocation(file, function, line);
    const std::string& tag = LogFormat::GetInstance().GetLevelTag(level);
    std::string time = TimeUtil::GetInstance().GetTime(TimeFormat::FULL_MILLIS);
    LogLine text({"[FERRAND] | ", time, " | ", tag, location, " "}, (Detail::PieceSizeHint(pieces) + ... + 0));
    (Detail::AppendPiece(text, pieces), ...);
    logger.Write(text.Finish());
}

}  // namespace Dap

// The pieces are evaluated only for a line that passes the threshold: a log call
// that masks or copies a large message costs nothing at a quieter level.
#define DAP_LOG(level, ...)                                                                          \
    do {                                                                                             \
        if (::Dap::LogAccepts(level)) {                                                              \
            ::Dap::Log(level, ::Dap::GetSourceFileName(__FILE__), __func__, __LINE__, __VA_ARGS__);   \
        }                                                                                            \
    } while (false)
#define LOGD(...) DAP_LOG(::Dap::LogLevel::DEBUG, __VA_ARGS__)
#define LOGI(...) DAP_LOG(::Dap::LogLevel::INFO, __VA_ARGS__)
#define LOGW(...) DAP_LOG(::Dap::LogLevel::WARN, __VA_ARGS__)
#define LOGE(...) DAP_LOG(::Dap::LogLevel::ERROR, __VA_ARGS__)
#define LOGF(...) DAP_LOG(::Dap::LogLevel::FATAL, __VA_ARGS__)

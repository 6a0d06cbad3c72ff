#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Launcher.h"
#include "Platform.h"

namespace Kestrel {

namespace {

// Keeps the longest object name (prefix + key) below the file-name limit.
constexpr std::size_t kMaxKeyLength = 200;
constexpr std::size_t kMaxIdDigits = 10;

using Platform::MappedView;

std::uint64_t Fnv1a(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

// UTF-16LE text of the view from byte offset, up to a terminator or the end.
std::u16string ReadUtf16(const MappedView& view, std::size_t offset)
{
    std::u16string text;
    const auto* bytes = static_cast<const unsigned char*>(view.data);
    for (std::size_t at = offset; bytes != nullptr && at + 1 < view.size; at += 2) {
        const auto unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (unit == 0) {
            break;
        }
        text += unit;
    }
    return text;
}

// Stores one UTF-16LE unit at an even byte offset in a single store, after every
// store before it: a process that dies around it leaves the old unit or the new
// one, never half of each.
void StoreUnit(MappedView& view, std::size_t offset, char16_t unit)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8)};
    std::uint16_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    auto* at = reinterpret_cast<std::uint16_t*>(static_cast<unsigned char*>(view.data) + offset);
    std::atomic_ref<std::uint16_t>(*at).store(value, std::memory_order_release);
}

// Writes the text and its terminator as UTF-16LE at byte offset, its first unit
// last, into an area whose first unit is zero: a writer that dies on the way leaves
// the area empty, so that a reader finds nothing or the whole text. False (nothing
// written) when it does not fit.
bool WriteUtf16(MappedView& view, std::size_t offset, std::u16string_view text)
{
    if (view.data == nullptr || offset > view.size || (text.size() + 1) * 2 > view.size - offset) {
        return false;
    }
    const auto unitAt = [&](std::size_t i) { return i < text.size() ? text[i] : u'\0'; };
    auto* bytes = static_cast<unsigned char*>(view.data) + offset;
    for (std::size_t i = 1; i <= text.size(); ++i) {
        bytes[2 * i] = static_cast<unsigned char>(unitAt(i) & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(unitAt(i) >> 8);
    }
    StoreUnit(view, offset, unitAt(0));
    return true;
}

}  // namespace

std::string InstanceKey(const std::string& exePath)
{
    std::string key = exePath;
    for (char& c : key) {
        if (c == ':' || c == '\\' || c == '/') {
            c = '_';
        }
    }
    if (key.size() > kMaxKeyLength) {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(exePath)));
        key = std::string(hash) + "_" + key.substr(key.size() - (kMaxKeyLength - 17));
    }
    return key;
}

std::u16string BuildRequest(const std::string& workingDirectory, const std::string& commandLine, unsigned id)
{
    return Platform::Utf8ToUtf16(workingDirectory + "\n" + commandLine + "\n" + std::to_string(id));
}

std::optional<std::u16string> CheckedRequest(const std::string& workingDirectory, const std::string& commandLine,
                                             unsigned id)
{
    if (workingDirectory.find('\n') != std::string::npos) {
        return std::nullopt;
    }
    std::u16string request = BuildRequest(workingDirectory, commandLine, id);
    if ((request.size() + 1) * 2 > kMappingSize - kRequestOffset) {
        return std::nullopt;
    }
    return request;
}

std::u16string ReadRequest(const MappedView& view)
{
    return ReadUtf16(view, kRequestOffset);
}

bool WriteRequest(MappedView& view, std::u16string_view request)
{
    return WriteUtf16(view, kRequestOffset, request);
}

void ClearRequest(MappedView& view)
{
    if (view.data == nullptr || view.size < kRequestOffset + 2) {
        return;
    }
    StoreUnit(view, kRequestOffset, u'\0');
    // The rest goes only once the request is gone: a process that dies meanwhile
    // leaves no request behind, only less of its text.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memset(static_cast<unsigned char*>(view.data) + kRequestOffset + 2, 0, view.size - kRequestOffset - 2);
}

std::optional<HandOverRequest> ParseRequest(std::u16string_view text)
{
    const std::size_t first = text.find(u'\n');
    const std::size_t last = text.rfind(u'\n');
    if (first == std::u16string_view::npos || last == first) {
        return std::nullopt;
    }
    const std::u16string_view id = text.substr(last + 1);
    if (id.empty() || id.size() > kMaxIdDigits) {
        return std::nullopt;
    }
    for (const char16_t c : id) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    return HandOverRequest{Platform::Utf16ToUtf8(text.substr(0, first)),
                           Platform::Utf16ToUtf8(text.substr(first + 1, last - first - 1)),
                           Platform::Utf16ToUtf8(id)};
}

void WriteResult(MappedView& view, int result)
{
    WriteUtf16(view, 0, Platform::Utf8ToUtf16(std::to_string(result)));
}

bool HasResult(const MappedView& view)
{
    return !ReadUtf16(view, 0).empty();
}

int ReadResult(const MappedView& view)
{
    std::string digits;
    for (const char16_t unit : ReadUtf16(view, 0)) {
        if (unit > 0x7F) {
            break;
        }
        digits += static_cast<char>(unit);
    }
    return static_cast<int>(std::strtol(digits.c_str(), nullptr, 10));
}

}  // namespace Kestrel

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

// Writes the text and its terminator as UTF-16LE at byte offset; false (nothing
// written) when it does not fit.
bool WriteUtf16(MappedView& view, std::size_t offset, std::u16string_view text)
{
    if (view.data == nullptr || offset > view.size || (text.size() + 1) * 2 > view.size - offset) {
        return false;
    }
    auto* bytes = static_cast<unsigned char*>(view.data) + offset;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char16_t unit = i < text.size() ? text[i] : u'\0';
        bytes[2 * i] = static_cast<unsigned char>(unit & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(unit >> 8);
    }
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

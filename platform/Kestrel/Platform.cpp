/*
 * Implements the Platform.h helpers on Linux. The executable path and arguments come from
 * /proc/self, variables from getenv and setenv, and folders from XDG variables or the home
 * directory. Both text conversions share one UTF-8 decoder and encoder. QuoteCommandLine quotes
 * arguments so that SplitCommandLine, applying the CommandLineToArgvW rules, returns them
 * unchanged, and CommandLine passes the process's own arguments through that quoting. The only
 * shared state is the cached module path, guarded by a mutex.
 */
#include "Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestrel::Platform {

namespace {

// The mutex and the path below are made with new and never deleted, so ModuleFileName still works
// when called while other static objects are being destroyed at exit.
std::mutex& ModulePathMutex()
{
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

std::string& ModulePath()
{
    static std::string& path = *new std::string;
    return path;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string QuoteArgument(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        return arg;
    }
    std::string quoted = "\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < arg.size() && arg[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i == arg.size()) {
            // The closing quote follows: every backslash is doubled.
            quoted.append(backslashes * 2, '\\');
            break;
        }
        if (arg[i] == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        quoted += arg[i];
    }
    quoted += '"';
    return quoted;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i], advancing i; kReplacement for an invalid one.
char32_t DecodeUtf8(std::string_view text, std::size_t& i)
{
    // An invalid lead consumes one byte; at a bad continuation byte i stops before it, so that
    // byte is decoded afresh as the next lead: E2 41 gives U+FFFD, then A.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) {
        return lead;
    }
    int length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < length; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return kReplacement;
        }
        code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past 0x10FFFF
    // such as F4 90 80 80, and the surrogate range.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return kReplacement;
    }
    return code;
}

}  // namespace

// A failed read, or one that fills all 4096 bytes and so may be cut short, leaves the cache empty:
// the empty text is returned and the next call reads the link again.
std::string ModuleFileName()
{
    std::lock_guard lock(ModulePathMutex());
    std::string& path = ModulePath();
    if (path.empty()) {
        std::string buffer(4096, '\0');
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length > 0 && static_cast<std::size_t>(length) < buffer.size()) {
            path.assign(buffer.data(), static_cast<std::size_t>(length));
        }
    }
    return path;
}

void OverrideModuleFileName(const std::string& path)
{
    std::lock_guard lock(ModulePathMutex());
    ModulePath() = path;
}

std::string CommandLine()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    // Each argument ends with a NUL, so the final NUL adds no empty argument, while two NULs in a
    // row still give one.
    while (start < raw.size()) {
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos) {
            end = raw.size();
        }
        args.emplace_back(raw, start, end - start);
        start = end + 1;
    }
    if (args.empty()) {
        args.push_back(ModuleFileName());
    }
    return QuoteCommandLine(args);
}

// The program path is quoted without escaping, since SplitCommandLine ends it at the very next
// quote, so a quote in it would cut it short; that is why it becomes _. An empty list gives the
// empty text.
std::string QuoteCommandLine(const std::vector<std::string>& args)
{
    std::string line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i == 0) {
            std::string program = args[0];
            for (char& c : program) {
                if (c == '"') {
                    c = '_';
                }
            }
            line = "\"" + program + "\"";
        } else {
            line += ' ';
            line += QuoteArgument(args[i]);
        }
    }
    return line;
}

// The program path has its own rule: quoted, it runs to the next quote or the end of the text;
// unquoted, to the first blank; backslashes in it stay literal.
std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> args;
    if (commandLine.empty()) {
        return args;
    }
    std::size_t s = 0;
    const std::size_t n = commandLine.size();
    std::string program;
    if (commandLine[0] == '"') {
        // The program path ends at the next quote, whatever comes before it.
        for (++s; s < n; ++s) {
            if (commandLine[s] == '"') {
                ++s;
                break;
            }
            program += commandLine[s];
        }
    } else {
        while (s < n && !IsBlank(commandLine[s])) {
            program += commandLine[s++];
        }
    }
    args.push_back(program);
    while (s < n && IsBlank(commandLine[s])) {
        ++s;
    }
    if (s == n) {
        return args;
    }

    std::string current;
    int quotes = 0;           // 1 inside quotes, 0 outside
    std::size_t backslashes = 0;
    while (s < n) {
        const char c = commandLine[s];
        if (IsBlank(c) && quotes == 0) {
            args.push_back(current);
            current.clear();
            backslashes = 0;
            while (s < n && IsBlank(commandLine[s])) {
                ++s;
            }
            if (s == n) {
                return args;
            }
        } else if (c == '\\') {
            current += c;
            ++backslashes;
            ++s;
        } else if (c == '"') {
            // current already holds the run of backslashes, and resizing keeps half of it: three
            // backslashes and a quote remove 3/2 + 1 = 2, leaving one backslash before the literal
            // quote.
            if (backslashes % 2 == 0) {
                // 2n backslashes: n of them stay, the quote delimits.
                current.resize(current.size() - backslashes / 2);
                ++quotes;
            } else {
                // 2n+1 backslashes: n of them stay, then a literal quote.
                current.resize(current.size() - backslashes / 2 - 1);
                current += '"';
            }
            ++s;
            backslashes = 0;
            // Quotes in a row are counted together, the counter meaning 0 outside, 1 inside, 2
            // just closed; reaching 3 adds one literal quote and restarts outside. Example: "a""b"
            // gives a"b, and "" outside quotes gives an empty argument.
            while (s < n && commandLine[s] == '"') {
                if (++quotes == 3) {
                    current += '"';
                    quotes = 0;
                }
                ++s;
            }
            if (quotes == 2) {
                quotes = 0;
            }
        } else {
            current += c;
            backslashes = 0;
            ++s;
        }
    }
    args.push_back(current);
    return args;
}

std::optional<std::string> GetEnvironmentVariable(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::string GetEnvironmentValue(const std::string& name)
{
    return GetEnvironmentVariable(name).value_or(std::string());
}

bool SetEnvironmentVariable(const std::string& name, const std::string& value)
{
    return setenv(name.c_str(), value.c_str(), 1) == 0;
}

std::string ExpandEnvironmentStrings(std::string_view text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            const std::size_t next = text.find('%', i);
            const std::size_t end = next == std::string_view::npos ? text.size() : next;
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        // A name that is not a variable is copied with both percent signs, and scanning resumes
        // after the second, so that sign never opens a new name: with A unset, %A%B% stays %A%B%,
        // since B% has no closing sign.
        const std::size_t close = text.find('%', i + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(i));  // an unfinished name stays as written
            break;
        }
        const std::string name(text.substr(i + 1, close - i - 1));
        const auto value = name.empty() ? std::nullopt : GetEnvironmentVariable(name);
        if (value) {
            out += *value;
        } else {
            out.append(text.substr(i, close - i + 1));
        }
        i = close + 1;
    }
    return out;
}

std::optional<std::string> HomeDirectory()
{
    // An empty HOME counts as unset. The user database entry must fit a 16 KiB buffer; if it does
    // not, or the user has none, the result is nothing.
    if (auto home = GetEnvironmentVariable("HOME"); home && !home->empty()) {
        return home;
    }
    struct passwd entry {};
    struct passwd* result = nullptr;
    std::string buffer(16384, '\0');
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] != '\0') {
        return std::string(result->pw_dir);
    }
    return std::nullopt;
}

std::optional<std::string> KnownFolderPath(KnownFolder folder)
{
    const bool roaming = folder == KnownFolder::RoamingAppData;
    const std::string xdg = GetEnvironmentValue(roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    // A relative XDG value is ignored; an absolute one is returned even when the home directory is
    // unknown.
    if (!xdg.empty() && xdg[0] == '/') {
        return xdg;
    }
    const auto home = HomeDirectory();
    if (!home) {
        return std::nullopt;
    }
    return *home + (roaming ? "/.config" : "/.local/share");
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

FILE* OpenRegularFile(const std::string& path)
{
    // O_NONBLOCK keeps open from waiting for a writer on a FIFO; the type is then checked on the
    // opened descriptor. On success fdopen takes over the descriptor, else it is closed here.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    // Non-blocking reads make no difference to a regular file.
    FILE* file = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(fd, "r") : nullptr;
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

std::string CurrentDirectory()
{
    std::string buffer(256, '\0');
    // getcwd fails with ERANGE while the buffer is too small, so the buffer is doubled from 256
    // bytes until the path fits; the result is cut at the terminating NUL.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

bool SetCurrentDirectory(const std::string& path)
{
    return chdir(path.c_str()) == 0;
}

void MessageBox(std::string_view caption, std::string_view text)
{
    std::string line;
    line.append(caption).append(": ").append(text).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void* LoadLibrary(const std::string& path)
{
    // RTLD_NOW resolves all symbols at load, so a library with an unresolved one fails here;
    // RTLD_GLOBAL lets libraries loaded later use its symbols.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
}

void* GetProcAddress(void* library, const char* name)
{
    return library == nullptr ? nullptr : dlsym(library, name);
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t code = DecodeUtf8(text, i);
        // The reserve is enough, since no sequence gives more units than bytes. Above U+FFFF a
        // pair is formed: for U+1F600, 0xF600 >> 10 = 0x3D and 0xF600 & 0x3FF = 0x200 give D83D
        // DE00.
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        // A high surrogate counts only with a low one right after it; either half alone becomes
        // U+FFFD. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = kReplacement;
        }
        AppendUtf8(out, code);
    }
    return out;
}

}  // namespace Kestrel::Platform

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "Launcher.h"
#include "Platform.h"

namespace Kestrel {

// Never destroyed: the command-processing thread may still use them while the
// process ends.
Platform::NamedObject& instanceMapping = *new Platform::NamedObject;
Platform::NamedObject& instanceEvent = *new Platform::NamedObject;
std::atomic<bool> terminating{false};
int handOverRetries = 0;

namespace {

constexpr const char* kMappingPrefix = "LumivaleLauncherMapping.";
constexpr const char* kEventPrefix = "LumivaleLauncherEvent.";
constexpr const char* kResultMappingPrefix = "LumivaleLauncherResultMapping.";
// Keeps the longest object name (prefix + key) below the file-name limit.
constexpr std::size_t kMaxKeyLength = 200;
constexpr std::size_t kMaxIdDigits = 10;
constexpr unsigned kIdSeed = 239;

using Platform::MappedView;
using Platform::NamedObject;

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

void WriteProcessId(const NamedObject& mapping)
{
    MappedView view = Platform::MapView(mapping);
    if (view.data == nullptr || view.size < kRequestOffset) {
        return;
    }
    const auto pid = static_cast<std::uint32_t>(getpid());
    auto* bytes = static_cast<unsigned char*>(view.data);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<unsigned char>(pid >> (8 * i));
    }
    Platform::UnmapView(view);
}

// The first id after seeding with 239 whose result mapping nobody holds.
unsigned DrawFreeId()
{
    std::srand(kIdSeed);
    for (;;) {
        const auto id = static_cast<unsigned>(std::rand());
        NamedObject taken = Platform::OpenNamedMapping(kResultMappingPrefix + std::to_string(id));
        if (!Platform::IsOpen(taken)) {
            return id;
        }
        Platform::CloseNamedObject(taken);
    }
}

// One attempt of a later start: hands the command line over and waits for the
// reply. The exit code, or nothing when the running instance did not answer.
std::optional<int> HandOver()
{
    const unsigned id = DrawFreeId();
    const auto request = CheckedRequest(Platform::CurrentDirectory(), Platform::CommandLine(), id);
    if (!request) {
        Platform::CloseNamedObject(instanceMapping);
        Platform::CloseNamedObject(instanceEvent);
        ShowError("Cannot send the command line to the running instance: it is too long, or the working directory "
                  "contains a line break.");
        return 1;
    }
    NamedObject resultMapping = Platform::CreateNamedMapping(kResultMappingPrefix + std::to_string(id), kMappingSize);
    NamedObject replyEvent = Platform::CreateNamedEvent(kEventPrefix + std::to_string(id));
    SendCommandLineToFirstInstance(*request);
    Platform::CloseNamedObject(instanceMapping);
    const Platform::WaitResult wait = Platform::WaitForEvent(replyEvent, kReplyTimeoutMs);
    Platform::CloseNamedObject(instanceEvent);
    Platform::CloseNamedObject(replyEvent);

    MappedView view = Platform::MapView(resultMapping);
    const int result = view.data != nullptr ? ReadResult(view) : 1;
    Platform::UnmapView(view);
    Platform::CloseNamedObject(resultMapping);
    if (wait == Platform::WaitResult::Signalled) {
        return result;
    }
    return std::nullopt;
}

// Serves the request in the instance mapping, if there is one, and answers it.
void ServeRequest(JNIEnv* env)
{
    MappedView view = Platform::MapView(instanceMapping);
    if (view.data == nullptr) {
        return;
    }
    const auto request = ParseRequest(ReadRequest(view));
    // Taken: a wake-up without a new request finds nothing to serve.
    WriteUtf16(view, kRequestOffset, u"");
    Platform::UnmapView(view);
    if (!request) {
        return;
    }

    // The thread never returns to Java: its local references are freed per request.
    if (env->PushLocalFrame(16) != JNI_OK) {
        env->ExceptionClear();
        return;
    }
    const int rc = ProcessCommandLineInJava(env, request->workingDirectory, request->commandLine);
    env->PopLocalFrame(nullptr);

    NamedObject resultMapping = Platform::OpenNamedMapping(kResultMappingPrefix + request->id);
    if (!Platform::IsOpen(resultMapping)) {
        return;
    }
    MappedView resultView = Platform::MapView(resultMapping);
    if (resultView.data != nullptr) {
        WriteResult(resultView, rc);
        Platform::UnmapView(resultView);
    }
    NamedObject replyEvent = Platform::CreateNamedEvent(kEventPrefix + request->id);
    Platform::SetEvent(replyEvent);
    Platform::CloseNamedObject(replyEvent);
    Platform::CloseNamedObject(resultMapping);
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

int CheckSingleInstance()
{
    for (;;) {
        if (LoadStringResource(IDS_SINGLE_INSTANCE) != "true") {
            return -1;
        }
        const std::string key = InstanceKey(Platform::ModuleFileName());
        instanceEvent = Platform::CreateNamedEvent(kEventPrefix + key);
        instanceMapping = Platform::OpenNamedMapping(kMappingPrefix + key);
        if (!Platform::IsOpen(instanceMapping)) {
            // First instance. Without a mapping (no private directory) nobody can
            // hand over to it, and it runs alone.
            instanceMapping = Platform::CreateNamedMapping(kMappingPrefix + key, kMappingSize);
            WriteProcessId(instanceMapping);
            return -1;
        }
        if (const auto result = HandOver()) {
            return *result;
        }
        if (++handOverRetries > kMaxHandOverRetries) {
            Platform::MessageBox("Error", "Error For an instance already exists.");
            return handOverRetries + 110;
        }
    }
}

void SendCommandLineToFirstInstance(const std::u16string& request)
{
    MappedView view = Platform::MapView(instanceMapping);
    if (view.data != nullptr) {
        WriteUtf16(view, kRequestOffset, request);
        Platform::UnmapView(view);
    }
    Platform::SetEvent(instanceEvent);
}

void* CommandProcessingThread(void* /*unused*/)
{
    JNIEnv* env = nullptr;
    JavaVMAttachArgs args{};
    args.version = JNI_VERSION_1_2;
    args.name = const_cast<char*>("Kestrel external command processing thread");
    args.group = nullptr;
    // A daemon thread: destroying the JVM does not wait for it.
    if (javaVm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        return nullptr;
    }
    while (Platform::WaitForEvent(instanceEvent, -1) == Platform::WaitResult::Signalled && !terminating) {
        ServeRequest(env);
    }
    // terminating is set only once the JVM is destroyed: the thread ends without
    // calling into it again, detaching included.
    return nullptr;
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

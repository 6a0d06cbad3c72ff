#include <chrono>
#include <cstdint>
#include <random>
#include <thread>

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
constexpr unsigned kMaxId = 2147483647;
// How often a later start looks whether the request area has become free.
constexpr std::chrono::milliseconds kFreeAreaPoll{10};

using Clock = std::chrono::steady_clock;
using Platform::MappedView;
using Platform::NamedObject;

// What a later start makes for the answer to one request: the running instance
// writes the result into the mapping and then sets the event.
struct Reply {
    unsigned id = 0;
    NamedObject resultMapping;
    NamedObject event;
    // The process id of the instance the request went to.
    std::uint32_t instance = 0;
};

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

// The process id the running instance wrote into its mapping; 0 when there is none.
std::uint32_t ReadProcessId(const NamedObject& mapping)
{
    MappedView view = Platform::MapView(mapping);
    std::uint32_t pid = 0;
    if (view.data != nullptr && view.size >= kRequestOffset) {
        const auto* bytes = static_cast<const unsigned char*>(view.data);
        for (int i = 0; i < 4; ++i) {
            pid |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
        }
    }
    Platform::UnmapView(view);
    return pid;
}

void CloseInstanceObjects()
{
    Platform::CloseNamedObject(instanceMapping);
    Platform::CloseNamedObject(instanceEvent);
}

// Ids are drawn at random, so that starts at the same moment seldom draw the same
// one; the exclusive creation in MakeReply settles the rare collision.
unsigned DrawId()
{
    static std::mt19937 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), static_cast<unsigned>(getpid())};
        return std::mt19937(seed);
    }();
    return std::uniform_int_distribution<unsigned>(0, kMaxId)(generator);
}

// The result mapping is this start's own: an id whose mapping exists belongs to
// another start, and another id is drawn. The objects are closed when they cannot
// be made.
Reply MakeReply()
{
    Reply reply;
    for (;;) {
        reply.id = DrawId();
        bool existed = false;
        reply.resultMapping =
            Platform::CreateNamedMapping(kResultMappingPrefix + std::to_string(reply.id), kMappingSize, &existed);
        if (!existed) {
            break;
        }
        Platform::CloseNamedObject(reply.resultMapping);
    }
    reply.event = Platform::CreateNamedEvent(kEventPrefix + std::to_string(reply.id));
    return reply;
}

void CloseReply(Reply& reply)
{
    Platform::CloseNamedObject(reply.event);
    Platform::CloseNamedObject(reply.resultMapping);
}

// The result the running instance wrote (1 when the mapping cannot be read); the
// reply's objects are closed.
int ReadAnswer(Reply& reply)
{
    MappedView view = Platform::MapView(reply.resultMapping);
    const int result = view.data != nullptr ? ReadResult(view) : 1;
    Platform::UnmapView(view);
    CloseReply(reply);
    return result;
}

int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Calls use(view) with the instance mapping mapped and locked: no other process
// writes, takes or withdraws a request meanwhile. False when it cannot be used.
template <typename Use>
bool WithRequestArea(Use use)
{
    MappedView view = Platform::MapView(instanceMapping);
    if (view.data == nullptr) {
        return false;
    }
    const bool locked = Platform::LockNamedObject(instanceMapping);
    if (locked) {
        use(view);
        Platform::UnlockNamedObject(instanceMapping);
    }
    Platform::UnmapView(view);
    return locked;
}

// The request waiting in the instance mapping, which is free again afterwards;
// empty when there is none.
std::u16string TakeRequest()
{
    std::u16string request;
    WithRequestArea([&](MappedView& view) {
        request = ReadRequest(view);
        WriteRequest(view, u"");
    });
    return request;
}

// Takes the request back unless the running instance has taken it; true when it
// was still waiting.
bool WithdrawRequest(const std::u16string& request)
{
    bool withdrawn = false;
    WithRequestArea([&](MappedView& view) {
        if (ReadRequest(view) == request) {
            withdrawn = WriteRequest(view, u"");
        }
    });
    return withdrawn;
}

// One attempt of a later start: hands the command line over and waits, for at most
// the reply time-out, for the answer. The exit code, or nothing without an answer.
// A request that the running instance has taken is kept in taken: it is not sent
// to that instance again, only its answer awaited.
std::optional<int> HandOver(std::optional<Reply>& taken)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    Reply reply = MakeReply();
    const auto request = CheckedRequest(Platform::CurrentDirectory(), Platform::CommandLine(), reply.id);
    if (!request) {
        CloseReply(reply);
        CloseInstanceObjects();
        ShowError("Cannot send the command line to the running instance: it is too long, or the working directory "
                  "contains a line break.");
        return 1;
    }
    reply.instance = ReadProcessId(instanceMapping);
    const bool sent = SendCommandLineToFirstInstance(*request, MillisecondsUntil(deadline));
    const bool answered =
        Platform::WaitForEvent(reply.event, MillisecondsUntil(deadline)) == Platform::WaitResult::Signalled;
    const bool pending = !answered && sent && !WithdrawRequest(*request);
    CloseInstanceObjects();
    if (answered) {
        return ReadAnswer(reply);
    }
    if (pending) {
        taken = std::move(reply);
    } else {
        CloseReply(reply);
    }
    return std::nullopt;
}

// Waits, for at most the reply time-out, for the answer to a taken request.
std::optional<int> AwaitAnswer(Reply& reply)
{
    CloseInstanceObjects();
    if (Platform::WaitForEvent(reply.event, kReplyTimeoutMs) == Platform::WaitResult::Signalled) {
        return ReadAnswer(reply);
    }
    return std::nullopt;
}

// One attempt after the election found a running instance. A taken request waits
// for the instance that took it; when another instance runs now, the one that took
// it has ended without answering, and the command line goes to the new one.
std::optional<int> Attempt(std::optional<Reply>& taken)
{
    if (taken && taken->instance == ReadProcessId(instanceMapping)) {
        return AwaitAnswer(*taken);
    }
    if (taken) {
        CloseReply(*taken);
        taken.reset();
    }
    return HandOver(taken);
}

// Serves the request in the instance mapping, if there is one, and answers it.
void ServeRequest(JNIEnv* env)
{
    const auto request = ParseRequest(TakeRequest());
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

bool ElectFirstInstance()
{
    const std::string key = InstanceKey(Platform::ModuleFileName());
    instanceEvent = Platform::CreateNamedEvent(kEventPrefix + key);
    // Looking for the mapping and making it are one step: of several starts at the
    // same moment only one makes it.
    bool existed = false;
    instanceMapping = Platform::CreateNamedMapping(kMappingPrefix + key, kMappingSize, &existed);
    if (existed) {
        return false;
    }
    WriteProcessId(instanceMapping);
    return true;
}

int CheckSingleInstance()
{
    if (LoadStringResource(IDS_SINGLE_INSTANCE) != "true") {
        return -1;
    }
    std::optional<Reply> taken;
    for (;;) {
        if (ElectFirstInstance()) {
            // The instance that took an earlier request has ended without answering.
            if (taken) {
                CloseReply(*taken);
            }
            return -1;
        }
        if (const std::optional<int> result = Attempt(taken)) {
            return *result;
        }
        if (++handOverRetries > kMaxHandOverRetries) {
            if (taken) {
                CloseReply(*taken);
            }
            Platform::MessageBox("Error", "Error For an instance already exists.");
            return handOverRetries + 110;
        }
    }
}

bool SendCommandLineToFirstInstance(const std::u16string& request, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool written = false;
    for (;;) {
        const bool usable = WithRequestArea([&](MappedView& view) {
            // The area holds one request: an earlier one is left to be taken.
            if (ReadRequest(view).empty()) {
                written = WriteRequest(view, request);
            }
        });
        if (written || !usable || Clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(kFreeAreaPoll);
    }
    Platform::SetEvent(instanceEvent);
    return written;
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

}  // namespace Kestrel

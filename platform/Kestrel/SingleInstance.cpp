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
// How often a later start whose command line was taken looks whether the instance
// that took it still owns it.
constexpr int kTakenPollMs = 100;

using Clock = std::chrono::steady_clock;
using Platform::MappedView;
using Platform::NamedObject;

// What a later start makes for the answer to one request: the instance that takes
// the request owns the result mapping until it has written the result into it and
// set the event.
struct Reply {
    unsigned id = 0;
    NamedObject resultMapping;
    NamedObject event;
};

// How one hand-over attempt ended.
struct Attempt {
    std::optional<int> answer;
    // The command line was taken by an instance that ended before it answered.
    bool orphaned = false;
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

void CloseInstanceObjects()
{
    Platform::CloseNamedObject(instanceMapping);
    Platform::CloseNamedObject(instanceEvent);
}

// Why the instance objects cannot be made.
std::string NoHandOverText()
{
    const std::string dir = Platform::NamedObjectDirectory();
    std::string reason = "its objects cannot be made in " + dir;
    if (dir.empty()) {
        std::string places;
        for (const std::string& place : Platform::NamedObjectDirectoryPlaces()) {
            places += (places.empty() ? "" : ", ") + place;
        }
        reason = "none of " + places + " is a directory that only this user owns and can use";
    }
    return "Cannot hand command lines over between starts of the IDE: " + reason +
           ". This start runs an IDE of its own.";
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

// The result the running instance wrote (1 when the mapping cannot be read).
int ReadAnswer(const Reply& reply)
{
    MappedView view = Platform::MapView(reply.resultMapping);
    const int result = view.data != nullptr ? ReadResult(view) : 1;
    Platform::UnmapView(view);
    return result;
}

bool IsAnswered(const Reply& reply)
{
    MappedView view = Platform::MapView(reply.resultMapping);
    const bool answered = view.data != nullptr && HasResult(view);
    Platform::UnmapView(view);
    return answered;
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

// Takes the request back unless an instance has taken it; true when it was still
// waiting. Under the same lock an instance takes a request only once it owns the
// request's result mapping, which it keeps until it has answered.
bool WithdrawRequest(const std::u16string& request)
{
    bool withdrawn = false;
    WithRequestArea([&](MappedView& view) {
        if (ReadRequest(view) == request) {
            ClearRequest(view);
            withdrawn = true;
        }
    });
    return withdrawn;
}

// Waits for the answer to a request that an instance has taken, for as long as
// that instance owns its result mapping: a command line may take long to process
// (a merge waits for the user).
Attempt AwaitTakenRequest(const Reply& reply)
{
    for (;;) {
        const auto waited = Platform::WaitForEvent(reply.event, kTakenPollMs);
        if (waited == Platform::WaitResult::Signalled) {
            return {ReadAnswer(reply)};
        }
        if (waited == Platform::WaitResult::Failed) {
            return {};
        }
        if (!Platform::IsOwnedByAnother(reply.resultMapping)) {
            // It has let go: it answered just now, or it ended first. Whether a new
            // instance runs already tells nothing about that.
            if (IsAnswered(reply)) {
                return {ReadAnswer(reply)};
            }
            return {std::nullopt, true};
        }
    }
}

// One attempt of a later start: hands the command line over and waits, for at most
// the reply time-out, for the answer. A command line still waiting then is
// withdrawn; one that an instance has taken is answered by it, however long that
// takes, unless that instance ends first.
Attempt HandOver()
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    Reply reply = MakeReply();
    const auto request = CheckedRequest(Platform::CurrentDirectory(), Platform::CommandLine(), reply.id);
    if (!request) {
        CloseReply(reply);
        CloseInstanceObjects();
        ShowError("Cannot send the command line to the running instance: it is too long, or the working directory "
                  "contains a line break.");
        return {1};
    }
    const bool sent = SendCommandLineToFirstInstance(*request, MillisecondsUntil(deadline));
    Attempt attempt;
    if (Platform::WaitForEvent(reply.event, MillisecondsUntil(deadline)) == Platform::WaitResult::Signalled) {
        attempt.answer = ReadAnswer(reply);
    } else if (sent && !WithdrawRequest(*request)) {
        attempt = AwaitTakenRequest(reply);
    }
    CloseReply(reply);
    CloseInstanceObjects();
    return attempt;
}

// A request taken from the instance mapping, with its start's result mapping, which
// is owned until the request is answered (closed when its start has ended).
struct TakenRequest {
    HandOverRequest request;
    NamedObject resultMapping;
};

// Takes the request waiting in the instance mapping, if there is one. Its result
// mapping is owned before the request leaves the mapping, so that its start, which
// looks under the same lock, always finds it either waiting or owned. A request
// that does not parse is dropped.
std::optional<TakenRequest> TakeRequest()
{
    std::optional<TakenRequest> taken;
    WithRequestArea([&](MappedView& view) {
        if (const auto request = ParseRequest(ReadRequest(view))) {
            taken = TakenRequest{*request, Platform::OpenNamedMapping(kResultMappingPrefix + request->id)};
            Platform::TakeOwnership(taken->resultMapping);
        }
        ClearRequest(view);
    });
    return taken;
}

// Writes the result for the start that waits, wakes it and lets go of the request;
// a start that has ended gets no answer.
void Answer(TakenRequest& taken, int result)
{
    if (!Platform::IsOpen(taken.resultMapping)) {
        return;
    }
    MappedView resultView = Platform::MapView(taken.resultMapping);
    if (resultView.data != nullptr) {
        WriteResult(resultView, result);
        Platform::UnmapView(resultView);
    }
    NamedObject replyEvent = Platform::CreateNamedEvent(kEventPrefix + taken.request.id);
    Platform::SetEvent(replyEvent);
    Platform::CloseNamedObject(replyEvent);
    Platform::CloseNamedObject(taken.resultMapping);
}

// Serves the request in the instance mapping, if there is one, and answers it.
void ServeRequest(JNIEnv* env)
{
    // The thread never returns to Java: its local references are freed per request.
    // The frame comes first, so that no request is taken that cannot be served.
    if (env->PushLocalFrame(16) != JNI_OK) {
        env->ExceptionClear();
        return;
    }
    std::optional<TakenRequest> taken = TakeRequest();
    const int rc =
        taken ? ProcessCommandLineInJava(env, taken->request.workingDirectory, taken->request.commandLine) : 0;
    env->PopLocalFrame(nullptr);
    if (taken) {
        Answer(*taken, rc);
    }
}

}  // namespace

bool ElectFirstInstance()
{
    const std::string key = InstanceKey(Platform::ModuleFileName());
    instanceEvent = Platform::CreateNamedEvent(kEventPrefix + key);
    instanceMapping = Platform::CreateNamedMapping(kMappingPrefix + key, kMappingSize);
    if (!Platform::IsOpen(instanceEvent) || !Platform::IsOpen(instanceMapping)) {
        // Later starts could neither find this instance nor wake it: it runs alone,
        // and says so.
        CloseInstanceObjects();
        ShowError(NoHandOverText());
        return true;
    }
    // The instance is the owner of the mapping. Of several starts at the same moment
    // only one takes it; an instance that has ended, even killed, owns it no more,
    // however many later starts still hold the mapping open.
    if (!Platform::TakeOwnership(instanceMapping)) {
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
    for (;;) {
        if (ElectFirstInstance()) {
            return -1;
        }
        const Attempt attempt = HandOver();
        if (attempt.answer) {
            return *attempt.answer;
        }
        // A command line whose instance ended while it held it was not refused: it
        // goes on to the next instance, or this start becomes it.
        if (!attempt.orphaned && ++handOverRetries > kMaxHandOverRetries) {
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
    // A request may wait already: one sent to an instance that ended before it took it.
    do {
        ServeRequest(env);
    } while (Platform::WaitForEvent(instanceEvent, -1) == Platform::WaitResult::Signalled && !terminating);
    // terminating is set only once the JVM is destroyed: the thread ends without
    // calling into it again, detaching included.
    return nullptr;
}

}  // namespace Kestrel

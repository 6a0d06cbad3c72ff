/*
 * Turns an adapter event into its JSON message by looking up a converter by the event's name in a
 * map that Init fills once under the mutex. ToJson copies the converter out under the lock, runs
 * it without the lock inside a write guard, then replaces invalid UTF-8 in the result. Each
 * registered converter first checks with dynamic_cast that the event's class matches its name. It
 * then writes "seq", "type" and "event", calls the matching WriteEventBody overload, and adds
 * "body" only when that overload wrote something. Clear empties the map so a later Init can fill
 * it again; until Init runs, every lookup finds nothing.
 */
#include "protocol/EventManager.h"

#include <utility>

#include "common/Log.h"
#include "protocol/EventWriters.h"
#include "protocol/JsonWrite.h"
#include "protocol/JsonWriteGuard.h"

namespace Dap {

EventManager& EventManager::GetInstance()
{
    // The function-local static is initialized once even when first calls race. The object is
    // never deleted, so no destructor runs at exit.
    static EventManager* instance = new EventManager;  // outlives every detached thread
    return *instance;
}

template <typename T>
std::optional<nlohmann::json> EventManager::ToEventJson(const T& event)
{
    nlohmann::json message;
    // If the type has no text this throws here, before any body is written. The exception reaches
    // the guard in ToJson.
    EventBaseInfoToJson(event, message);
    nlohmann::json body;
    Protocol::WriteEventBody(body, event);
    // A writer that wrote no key leaves body null, and then the message has no "body" key.
    // Examples are the initialized event and a terminated event without a body.
    if (!body.is_null()) {
        message["body"] = std::move(body);
    }
    return message;
}

// The name decides the class; an event of another class carrying it is refused
// rather than read as something it is not.
template <typename T>
std::optional<nlohmann::json> EventManager::ToEventJsonEntry(const Protocol::Event& event)
{
    // A null result means the name was carried by an object of another class. For example, a plain
    // Event named as a stopped event is refused here, so no body member it lacks is ever read.
    const T* typed = dynamic_cast<const T*>(&event);
    if (typed == nullptr) {
        LOGE("event class does not match its name, event is:", event.event);
        return std::nullopt;
    }
    return ToEventJson(*typed);
}

void EventManager::Init()
{
    using namespace Protocol;
    std::lock_guard<std::mutex> lock(mutex_);
    // A repeated Init returns here, so the map is filled only once until Clear resets the flag.
    if (initialized_) {
        return;
    }
    const std::pair<std::string, EventJsonWriter> converters[] = {
        {EVENT_INITIALIZED, ToEventJsonEntry<InitializedEvent>},
        {EVENT_STOPPED, ToEventJsonEntry<StoppedEvent>},
        {EVENT_CONTINUED, ToEventJsonEntry<ContinuedEvent>},
        {EVENT_EXITED, ToEventJsonEntry<ExitedEvent>},
        {EVENT_TERMINATED, ToEventJsonEntry<TerminatedEvent>},
        {EVENT_BREAKPOINT, ToEventJsonEntry<BreakpointEvent>},
        {EVENT_CAPABILITIES, ToEventJsonEntry<CapabilitiesEvent>},
        {EVENT_OUTPUT, ToEventJsonEntry<OutputEvent>},
        {EVENT_MODULE, ToEventJsonEntry<ModuleEvent>},
        {EVENT_LOADED_SOURCE, ToEventJsonEntry<LoadedSourceEvent>},
        {EVENT_PROCESS, ToEventJsonEntry<ProcessEvent>},
        {EVENT_PROGRESS_START, ToEventJsonEntry<ProgressStartEvent>},
        {EVENT_PROGRESS_UPDATE, ToEventJsonEntry<ProgressUpdateEvent>},
        {EVENT_PROGRESS_END, ToEventJsonEntry<ProgressEndEvent>},
        {EVENT_INVALIDATED, ToEventJsonEntry<InvalidatedEvent>},
        {EVENT_UNDO, ToEventJsonEntry<UndoEvent>},
    };
    converters_.insert(std::begin(converters), std::end(converters));
    initialized_ = true;
}

bool EventManager::IsInitialized()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return initialized_;
}

void EventManager::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (initialized_) {
        converters_.clear();
        initialized_ = false;
    }
}

std::optional<EventManager::EventJsonWriter> EventManager::GetEventJsonFunc(const std::string& event)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = converters_.find(event);
    if (found == converters_.end()) {
        return std::nullopt;
    }
    // This returns a copy of the std::function, so the caller can run it after the lock is
    // released. A Clear in the meantime does not affect that copy.
    return found->second;
}

std::optional<nlohmann::json> EventManager::ToJson(const Protocol::Event& event)
{
    std::string name = event.event;
    std::optional<EventJsonWriter> converter = GetEventJsonFunc(name);
    if (!converter) {
        LOGE("not find target function, event is:", name);
        return std::nullopt;
    }
    // A writer's exception would otherwise end the sending thread, such as the
    // debugger's event listener, and with it the process.
    std::optional<nlohmann::json> json =
        Protocol::WriteGuarded([&] { return (*converter)(event); }, "Parse event failed, json error: ");
    // Only a produced message is scanned. A true result means bytes were replaced; the repaired
    // JSON is still returned.
    if (json && Protocol::ReplaceInvalidUtf8(*json)) {
        LOGW("invalid UTF-8 replaced in event, event is:", name);
    }
    return json;
}

void EventManager::EventBaseInfoToJson(const Protocol::Event& event, nlohmann::json& json)
{
    json["seq"] = event.seq;
    Protocol::WriteName(json, "type", Protocol::MessageTypeNames, event.type);
    json["event"] = event.event;
}

}  // namespace Dap

#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/ProtocolMessage.h"

namespace Dap {

// The process-wide converter of the adapter's events to JSON, picked by event name.
// The map is filled once by Init and read under the mutex; converters run without
// the lock, on whichever thread sends the event.
class EventManager {
public:
    using EventJsonWriter = std::function<std::optional<nlohmann::json>(const Protocol::Event&)>;

    static EventManager& GetInstance();

    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    void Init();
    bool IsInitialized();
    void Clear();

    std::optional<EventJsonWriter> GetEventJsonFunc(const std::string& event);

    // The message to send, or empty (logged) when the name has no converter or the
    // converter fails; never throws a writer's exception. Every string of the
    // result is valid UTF-8: invalid bytes are replaced.
    std::optional<nlohmann::json> ToJson(const Protocol::Event& event);

    // "seq", "type" and "event"; a type without a text throws std::bad_optional_access.
    static void EventBaseInfoToJson(const Protocol::Event& event, nlohmann::json& json);

private:
    EventManager() = default;

    template <typename T>
    static std::optional<nlohmann::json> ToEventJson(const T& event);
    template <typename T>
    static std::optional<nlohmann::json> ToEventJsonEntry(const Protocol::Event& event);

    std::mutex mutex_;
    bool initialized_ = false;
    std::map<std::string, EventJsonWriter> converters_;
};

}  // namespace Dap

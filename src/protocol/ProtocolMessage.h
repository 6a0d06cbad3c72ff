#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "protocol/EnumNames.h"

// The bases of every DAP message. A message's concrete class is found with a
// checked downcast (dynamic_cast); the bases are never created by themselves,
// so their constructors are protected. Concrete classes preset their command
// or event name through NamedRequest, NamedResponse and NamedEvent.
namespace Dap::Protocol {

struct ProtocolMessage {
    virtual ~ProtocolMessage() = default;

    uint32_t seq = 0;
    MessageType type;

protected:
    explicit ProtocolMessage(MessageType messageType) : type(messageType) {}
    ProtocolMessage(const ProtocolMessage&) = default;
    ProtocolMessage(ProtocolMessage&&) = default;
    ProtocolMessage& operator=(const ProtocolMessage&) = default;
    ProtocolMessage& operator=(ProtocolMessage&&) = default;
};

struct Request : ProtocolMessage {
    std::string command;

protected:
    explicit Request(std::string name) : ProtocolMessage(MessageType::REQUEST), command(std::move(name)) {}
};

// A new response is a failure without a message until its creator completes it.
struct Response : ProtocolMessage {
    uint32_t request_seq = 0;
    bool success = false;
    std::string command;
    std::optional<std::string> message;

protected:
    explicit Response(std::string name) : ProtocolMessage(MessageType::RESPONSE), command(std::move(name)) {}
};

struct Event : ProtocolMessage {
    std::string event;

protected:
    explicit Event(std::string name) : ProtocolMessage(MessageType::EVENT), event(std::move(name)) {}
};

template <const std::string& Command, typename Base = Request>
struct NamedRequest : Base {
    NamedRequest() : Base(Command) {}
};

template <const std::string& Command, typename Base = Response>
struct NamedResponse : Base {
    NamedResponse() : Base(Command) {}
};

template <const std::string& Name>
struct NamedEvent : Event {
    NamedEvent() : Event(Name) {}
};

}  // namespace Dap::Protocol

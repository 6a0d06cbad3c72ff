#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/BreakpointRecords.h"
#include "protocol/ProtocolMessage.h"

namespace Dap::Protocol {

// Turns a response the adapter sends into its complete JSON message.
using ResponseJsonWriter = std::function<std::optional<nlohmann::json>(const Response&)>;
// Turns a response into its message text directly, for answers too large to hold as
// a tree first.
using ResponseTextWriter = std::function<std::optional<std::string>(const Response&)>;
// Builds a response object from a client's JSON message.
using ResponseConverter = std::function<std::unique_ptr<Response>(const nlohmann::json&)>;

}  // namespace Dap::Protocol

namespace Dap {

// The process-wide converter of responses: the adapter's responses to JSON, picked
// by command name, and the client's runInTerminal answer from JSON. Both maps are
// filled once by Init and read under the mutex; converters run without the lock.
class ResponseManager {
public:
    static ResponseManager& GetInstance();

    ResponseManager(const ResponseManager&) = delete;
    ResponseManager& operator=(const ResponseManager&) = delete;

    void Init();
    bool IsInitialized();
    // Empties the writer maps only; the runInTerminal converter stays.
    void Clear();

    std::optional<Protocol::ResponseJsonWriter> GetResponseJsonFunc(const std::string& command);
    std::optional<Protocol::ResponseConverter> GetResponseFunc(const std::string& command);

    // The message to send, or empty (logged) when the command has no writer or the
    // writer fails. Every string of the result is valid UTF-8: invalid bytes are
    // replaced, so the message can always be dumped strictly.
    std::optional<nlohmann::json> ToJson(const Protocol::Response& response);
    // The text of that message as it is sent (Protocol::MessageText). A variables
    // answer is written one variable at a time, the same bytes without the tree.
    std::optional<std::string> ToText(const Protocol::Response& response);
    // A client's response body; empty (logged) when it cannot be converted.
    std::unique_ptr<Protocol::Response> ToResponse(const std::string& text);
    std::unique_ptr<Protocol::Response> ToResponse(const nlohmann::json& json);
    // The "command" text of a client message; "" when absent or not a string.
    std::string GetCommand(const nlohmann::json& json);

    // The header every response message starts with; a null value becomes an object.
    static void ToResponseBaseJson(const Protocol::Response& response, nlohmann::json& json);
    static bool IsResponseJson(const nlohmann::json& json);
    // False (logged, response unchanged) when one of the five header keys is missing;
    // a header value of the wrong JSON type throws the JSON library's type_error.
    static bool SetResponseBaseInfo(Protocol::Response& response, const nlohmann::json& json);
    static std::unique_ptr<Protocol::Response> ToRunInTerminalResponse(const nlohmann::json& json);
    // The "breakpoints" array of the set...Breakpoints responses.
    static nlohmann::json BreakpointToJson(const std::vector<Protocol::Breakpoint>& breakpoints);

private:
    ResponseManager() = default;

    // Header and body of one response class.
    template <typename T>
    static std::optional<nlohmann::json> ToResponseJson(const T& response);
    // The map entry of one response class.
    template <typename T>
    static std::optional<nlohmann::json> ToResponseJsonEntry(const Protocol::Response& response);
    static std::optional<std::string> ToVariablesResponseText(const Protocol::Response& response);

    std::mutex mutex_;
    bool initialized_ = false;
    std::map<std::string, Protocol::ResponseJsonWriter> writers_;
    std::map<std::string, Protocol::ResponseTextWriter> textWriters_;
    std::map<std::string, Protocol::ResponseConverter> converters_;
};

}  // namespace Dap

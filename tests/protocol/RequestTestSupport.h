#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/CommonUtilsLogLines.h"
#include "protocol/LifecycleRequests.h"
#include "protocol/RequestManager.h"

// The expected records of the tables name only the members a row sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// Shared by the request conversion tests: building request messages, converting them
// through the one RequestManager, and finding the ERROR line a failure writes.
namespace Dap::Test {

using nlohmann::json;

// A request message; "marker" makes the logged JSON of each case unique in the log file.
inline json Message(const std::string& command, const json& arguments = json(), const std::string& marker = "")
{
    json message = {{"seq", 1}, {"type", "request"}, {"command", command}};
    if (!arguments.is_null()) {
        message["arguments"] = arguments;
    }
    if (!marker.empty()) {
        message["marker"] = marker;
    }
    return message;
}

inline std::unique_ptr<Protocol::Request> Convert(const json& message)
{
    RequestManager::GetInstance().Init();
    return RequestManager::GetInstance().FromJson(message.dump());
}

// The converted request as its concrete class, or empty when there was none or it has another class.
template <typename RequestT>
std::unique_ptr<RequestT> ConvertTo(const json& message)
{
    std::unique_ptr<Protocol::Request> request = Convert(message);
    if (dynamic_cast<RequestT*>(request.get()) == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<RequestT>(static_cast<RequestT*>(request.release()));
}

// How many ERROR lines under the function's name hold the text.
inline std::size_t CountLogged(const std::string& function, const std::string& text)
{
    std::size_t count = 0;
    for (const std::string& line : LogLinesWith(text)) {
        if (line.find("[Error]") != std::string::npos && line.find(", " + function + ", line: ") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

// The same for a failure text followed by the compact JSON it logs.
inline std::size_t CountLogged(const std::string& function, const std::string& text, const json& logged)
{
    return CountLogged(function, text + logged.dump());
}


inline Protocol::Source SourceAt(const std::string& path)
{
    Protocol::Source source;
    source.path = path;
    return source;
}

// A body that converts, and what the request must then hold.
struct ConvertRow {
    std::string label;
    json message;
    std::function<void(const Protocol::Request&)> check;
};

// The request is of class RequestT and its arguments equal expected, member by member.
template <typename RequestT, typename Arguments>
ConvertRow Gives(std::string label, json message, Arguments expected)
{
    return {std::move(label), std::move(message), [expected](const Protocol::Request& request) {
                const auto* typed = dynamic_cast<const RequestT*>(&request);
                ASSERT_NE(typed, nullptr);
                EXPECT_EQ(typed->command, RequestT().command);
                EXPECT_TRUE(typed->arguments == expected);
            }};
}

inline void RunConvertRows(const std::vector<ConvertRow>& rows)
{
    for (const ConvertRow& row : rows) {
        SCOPED_TRACE(row.label + ": " + row.message.dump());
        std::unique_ptr<Protocol::Request> request = Convert(row.message);
        ASSERT_NE(request, nullptr);
        row.check(*request);
    }
}

// What a body whose arguments cannot be read gives: a request of its command and seq
// that is refused with a text naming the command, and holding reason.
inline void ExpectInvalid(const std::unique_ptr<Protocol::Request>& request, const json& message,
    const std::string& reason = "")
{
    const auto* invalid = dynamic_cast<const Protocol::InvalidRequest*>(request.get());
    ASSERT_NE(invalid, nullptr);
    const std::string command = message.at("command");
    EXPECT_EQ(invalid->command, command);
    EXPECT_EQ(invalid->seq, message.at("seq").get<uint32_t>());
    EXPECT_EQ(invalid->refusal.rfind("Invalid arguments for \"" + command + "\": ", 0), 0u) << invalid->refusal;
    EXPECT_NE(invalid->refusal.find(reason), std::string::npos) << invalid->refusal;
}

// A body that fails with one ERROR line under function: the text followed by the logged
// JSON (the whole message, with the row's label added as "marker", when unset).
struct FailRow {
    std::string label;
    json message;
    std::string function;
    std::string text;
    std::optional<json> logged;
};

// Each row gives a request to refuse, or nothing when its header lacks what an answer needs.
inline void RunFailRows(const std::vector<FailRow>& rows, bool answerable = true)
{
    for (const FailRow& row : rows) {
        json message = row.message;
        if (!row.logged) {
            message["marker"] = row.label;
        }
        SCOPED_TRACE(row.label + ": " + message.dump());
        const json logged = row.logged.value_or(message);
        const std::size_t before = CountLogged(row.function, row.text, logged);
        std::unique_ptr<Protocol::Request> request = Convert(message);
        if (answerable) {
            ExpectInvalid(request, message);
        } else {
            EXPECT_EQ(request, nullptr);
        }
        EXPECT_EQ(CountLogged(row.function, row.text, logged), before + 1);
    }
}

// A body with a value that a reader refuses (one of the wrong JSON type, or an unknown
// name where a known one is required); the refusal holds reason, such as TYPE_ERROR.
struct WrongValueRow {
    std::string label;
    json message;
    std::string reason;
};

inline void RunWrongValueRows(const std::vector<WrongValueRow>& rows)
{
    for (const WrongValueRow& row : rows) {
        SCOPED_TRACE(row.label + ": " + row.message.dump());
        ExpectInvalid(Convert(row.message), row.message, row.reason);
    }
}

inline const std::string TYPE_ERROR = "a value is of the wrong type (type must be ";
inline const std::string AT_ERROR = "a value is of the wrong type (cannot use at() with ";
inline const std::string UNKNOWN_NAME = "a value is not one of the names it takes";

// A message whose header lacks "seq": every converter refuses it with its base-info text.
struct BaseInfoRow {
    std::string command;
    std::string function;
    std::string text;
};

inline void RunBaseInfoRows(const std::vector<BaseInfoRow>& rows, const json& arguments)
{
    std::vector<FailRow> failures;
    for (const BaseInfoRow& row : rows) {
        json message = Message(row.command, arguments);
        message.erase("seq");
        failures.push_back({"base-info " + row.command, message, row.function, row.text, std::nullopt});
    }
    RunFailRows(failures, false);
}

}  // namespace Dap::Test

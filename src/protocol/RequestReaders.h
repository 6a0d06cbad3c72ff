#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/Log.h"
#include "common/LogMask.h"
#include "protocol/NameTable.h"
#include "protocol/RequestManager.h"

// What the request converters share: typed reads that let the JSON library's
// type errors out, the nesting guard, and the frame every converter follows.
// Used by the RequestManager and RequestConverters* sources only.
namespace Dap::RequestReaders {

// A JSON piece of a log line loses its passwords; other pieces pass as they are.
template <typename Piece>
decltype(auto) Masked(const Piece& piece)
{
    if constexpr (std::is_same_v<Piece, nlohmann::json>) {
        return MaskPasswordsInJson(piece);
    } else {
        return (piece);
    }
}

// One ERROR line under the converter's (or reader's) own name.
template <typename... Pieces>
void LogError(const char* function, int line, const Pieces&... pieces)
{
    Log(LogLevel::ERROR, "RequestManager.cpp", function, line, Masked(pieces)...);
}

// True when arrays and objects in text nest deeper than limit; strings are skipped.
// Looks at the text only, so it can run before the parser builds anything.
bool TextNestsDeeperThan(std::string_view text, std::size_t limit);
// The same for a parsed value, walked without recursion.
bool NestsDeeperThan(const nlohmann::json& value, std::size_t limit);

// Numbers: any JSON number; a fractional value is cut toward zero and one beyond the
// type's range saturates. Other JSON types raise type_error 302.
int64_t ReadInt64(const nlohmann::json& value);
// 32-bit members also take true and false (1 and 0) and keep the low 32 bits.
int32_t ReadInt32(const nlohmann::json& value);
uint32_t ReadUInt32(const nlohmann::json& value);

template <typename T>
T Read(const nlohmann::json& value)
{
    if constexpr (std::is_same_v<T, int64_t>) {
        return ReadInt64(value);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return ReadInt32(value);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        return value;
    } else {
        static_assert(std::is_same_v<T, bool> || std::is_same_v<T, std::string>);
        return value.get<T>();  // a bool takes only true or false, a text only a string
    }
}

inline bool IsPresent(const nlohmann::json& object, const char* key)
{
    return RequestManager::IsJsonKeyValid(object, key);
}

// The value of "arguments", or null when the message has none.
const nlohmann::json& ArgumentsOf(const nlohmann::json& json);

// Sets out from object[key] when the key is present and not null; otherwise leaves it.
template <typename T>
void ReadIfPresent(const nlohmann::json& object, const char* key, T& out)
{
    if (IsPresent(object, key)) {
        out = Read<T>(object.at(key));
    }
}

template <typename T>
void ReadIfPresent(const nlohmann::json& object, const char* key, std::optional<T>& out)
{
    if (IsPresent(object, key)) {
        out = Read<T>(object.at(key));
    }
}

// An enumeration given by name; an unknown name gives nothing. A value that is not
// a string raises type_error 302. Callers that require a known name take value().
template <typename Enum>
std::optional<Enum> ReadName(const nlohmann::json& value, const Protocol::NameTable<Enum>& table)
{
    return table.ValueOf(value.get<std::string>());
}

template <typename Enum>
void ReadNameIfPresent(const nlohmann::json& object, const char* key, const Protocol::NameTable<Enum>& table,
    std::optional<Enum>& out)
{
    if (IsPresent(object, key)) {
        if (auto value = ReadName(object.at(key), table)) {
            out = value;
        }
    }
}

// Texts read by index: only an array (or an empty object) is accepted; anything else
// raises type_error 304 from at().
std::vector<std::string> ReadTextsByIndex(const nlohmann::json& value);

// Visits what the JSON library's iteration visits: an array's elements, an object's
// member values in key order, any other value once.
template <typename T, typename ReadOne>
std::vector<T> ReadEach(const nlohmann::json& value, ReadOne readOne)
{
    std::vector<T> list;
    for (const auto& element : value) {
        list.push_back(readOne(element));
    }
    return list;
}

// What a converter needs present before it reads anything: "arguments" and then each
// key inside it. missingKeyText is logged when a key is missing; when it is null the
// missingArgumentsText is used for both. Without missingArgumentsText nothing is required.
struct Required {
    const char* missingArgumentsText = nullptr;
    std::initializer_list<const char*> keys = {};
    const char* missingKeyText = nullptr;
};

// What a message lacks of what is required: the name to give the client (the first missing
// key, or "arguments" when no key inside them is required) and the text to log.
struct Missing {
    const char* name;
    const char* loggedText;
};

std::optional<Missing> FindMissing(const nlohmann::json& json, const Required& required);

// A request whose arguments could not be read becomes one of its command and seq that is
// refused with "Invalid arguments for "<command>": <reason>.", since the client waits for
// its answer.
std::unique_ptr<Protocol::Request> Invalid(const Protocol::Request& request, const std::string& reason);
// The reason for a failure that a reader let out: a value of the wrong JSON type, a name
// outside its table, or what the exception says.
std::string ReasonOf(const std::exception& error);

// The frame of every converter: create the request, check the message header, check the
// required content, fill the arguments. fill(request, json) returns void, or false after
// it has logged a failure of its own. Every failure logs one ERROR line under function
// with its text and the whole message. A header without what an answer needs gives an
// empty pointer (and a "seq" that is not a number throws type_error 302); any later
// failure, including an exception out of fill, gives the request made Invalid.
template <typename RequestT, typename Fill>
std::unique_ptr<Protocol::Request> Convert(const nlohmann::json& json, const char* function,
    const char* baseInfoText, const Required& required, Fill fill)
{
    auto request = std::make_unique<RequestT>();
    if (!RequestManager::SetRequestBaseInfo(*request, json)) {
        LogError(function, __LINE__, baseInfoText, json);
        return nullptr;
    }
    if (std::optional<Missing> missing = FindMissing(json, required)) {
        LogError(function, __LINE__, missing->loggedText, json);
        return Invalid(*request, "\"" + std::string(missing->name) + "\" is missing");
    }
    try {
        if constexpr (std::is_void_v<decltype(fill(*request, json))>) {
            fill(*request, json);
        } else if (!fill(*request, json)) {
            return Invalid(*request, "an entry lacks a member it requires");
        }
    } catch (const std::exception& error) {
        LogError(function, __LINE__, "conversion failed, what: ", error.what(), ", json is:", json);
        return Invalid(*request, ReasonOf(error));
    }
    return request;
}

}  // namespace Dap::RequestReaders

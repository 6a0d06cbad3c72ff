#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/NameTable.h"

// The few ways a member reaches JSON, shared by every record, response and event
// writer: a member is written when set (never as null), an enumerated value as its
// text, a list as an array in order.
namespace Dap::Protocol {

// A writer's result as a JSON value: record writers return std::optional<json>
// that always holds one, so taking the value never throws for them.
template <typename Written>
nlohmann::json JsonOf(Written&& written)
{
    if constexpr (std::is_same_v<std::remove_cvref_t<Written>, std::optional<nlohmann::json>>) {
        return std::forward<Written>(written).value();
    } else {
        return nlohmann::json(std::forward<Written>(written));
    }
}

template <typename T>
void WriteIfSet(nlohmann::json& out, const char* key, const std::optional<T>& member)
{
    if (member) {
        out[key] = *member;
    }
}

// A set member written through its record writer.
template <typename T, typename Writer>
void WriteIfSet(nlohmann::json& out, const char* key, const std::optional<T>& member, Writer&& write)
{
    if (member) {
        out[key] = JsonOf(write(*member));
    }
}

// The value's text; std::bad_optional_access for a value without one.
template <typename Enum>
std::string NameOrThrow(const NameTable<Enum>& table, Enum value)
{
    return table.NameOf(value).value();
}

template <typename Enum>
void WriteName(nlohmann::json& out, const char* key, const NameTable<Enum>& table, Enum value)
{
    out[key] = NameOrThrow(table, value);
}

// A value without a text writes nothing.
template <typename Enum>
void WriteKnownName(nlohmann::json& out, const char* key, const NameTable<Enum>& table, Enum value)
{
    if (std::optional<std::string> name = table.NameOf(value)) {
        out[key] = std::move(*name);
    }
}

template <typename Enum>
void WriteNameIfSet(nlohmann::json& out, const char* key, const NameTable<Enum>& table,
    const std::optional<Enum>& member)
{
    if (member) {
        WriteName(out, key, table, *member);
    }
}

template <typename Enum>
void WriteKnownNameIfSet(nlohmann::json& out, const char* key, const NameTable<Enum>& table,
    const std::optional<Enum>& member)
{
    if (member) {
        WriteKnownName(out, key, table, *member);
    }
}

// An array with one element per item, in order; [] for no items.
template <typename T, typename Writer>
nlohmann::json ListToJson(const std::vector<T>& items, Writer&& write)
{
    nlohmann::json list = nlohmann::json::array();
    for (const T& item : items) {
        list.push_back(JsonOf(write(item)));
    }
    return list;
}

// The texts of enumerated values, each through NameOrThrow.
template <typename Enum>
nlohmann::json NamesToJson(const NameTable<Enum>& table, const std::vector<Enum>& values)
{
    return ListToJson(values, [&table](Enum value) { return NameOrThrow(table, value); });
}

template <typename T, typename Writer>
void WriteListIfSet(nlohmann::json& out, const char* key, const std::optional<std::vector<T>>& member,
    Writer&& write)
{
    if (member) {
        out[key] = ListToJson(*member, write);
    }
}

}  // namespace Dap::Protocol

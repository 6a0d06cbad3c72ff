#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace Dap::Protocol {

// The value of the first entry, walking from the smallest value up, whose text
// equals name byte for byte; empty when no entry has that text.
std::optional<int> NameToEnum(const std::map<int, std::string>& table, const std::string& name);

// The texts of one enumeration of the protocol, written to and read from JSON.
// Values outside the enumeration can be held in a member (it is stored as a
// 32-bit int), so every lookup says what happens when the value has no text.
template <typename Enum>
class NameTable {
public:
    // Pairs are inserted in the given order; a repeated value keeps its first text.
    NameTable(std::initializer_list<std::pair<Enum, const char*>> pairs)
    {
        for (const auto& [value, name] : pairs) {
            entries_.emplace(static_cast<int>(value), name);
        }
    }

    // Every value with its text, in ascending value order.
    const std::map<int, std::string>& Entries() const { return entries_; }

    std::optional<std::string> NameOf(Enum value) const
    {
        auto found = entries_.find(static_cast<int>(value));
        if (found == entries_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    // Throws std::out_of_range ("map::at") for a value without a text.
    const std::string& At(Enum value) const { return entries_.at(static_cast<int>(value)); }

    std::optional<Enum> ValueOf(const std::string& name) const
    {
        std::optional<int> value = NameToEnum(entries_, name);
        if (!value) {
            return std::nullopt;
        }
        return static_cast<Enum>(*value);
    }

private:
    std::map<int, std::string> entries_;
};

}  // namespace Dap::Protocol

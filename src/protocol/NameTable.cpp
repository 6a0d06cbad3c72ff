/*
 * Finds an enumeration value by its text, walking the table linearly in ascending value order.
 */
#include "protocol/NameTable.h"

namespace Dap::Protocol {

std::optional<int> NameToEnum(const std::map<int, std::string>& table, const std::string& name)
{
    for (const auto& [value, text] : table) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace Dap::Protocol

/*
 * Gives Source a member-wise equality: the plain members are compared together as one tuple of
 * references, and adapterData, held as std::any, is compared apart by the JSON value it holds.
 */
#include "protocol/SourceRecords.h"

#include <tuple>

#include <nlohmann/json.hpp>

namespace Dap::Protocol {
namespace {

// Equal when both are absent, both are present but empty, or both hold equal nlohmann::json
// values; a held value of any other type makes the result false, even against itself.
bool SameOpenValue(const std::optional<std::any>& left, const std::optional<std::any>& right)
{
    if (!left || !right) {
        return left.has_value() == right.has_value();
    }
    if (!left->has_value() || !right->has_value()) {
        return left->has_value() == right->has_value();
    }
    const auto* leftJson = std::any_cast<nlohmann::json>(&*left);
    const auto* rightJson = std::any_cast<nlohmann::json>(&*right);
    return leftJson != nullptr && rightJson != nullptr && *leftJson == *rightJson;
}

// std::tie compares members in order; the nested sources compare through Source::operator== again.
auto ComparableMembers(const Source& source)
{
    return std::tie(source.name, source.path, source.sourceReference, source.presentationHint, source.origin,
        source.sources, source.checksums);
}

}  // namespace

bool Source::operator==(const Source& other) const
{
    return ComparableMembers(*this) == ComparableMembers(other) && SameOpenValue(adapterData, other.adapterData);
}

}  // namespace Dap::Protocol

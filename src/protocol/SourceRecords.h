#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/EnumNames.h"

namespace Dap::Protocol {

struct Checksum {
    ChecksumAlgorithm algorithm = ChecksumAlgorithm::MD5;
    std::string checksum;

    bool operator==(const Checksum&) const = default;
};

// A source file, or a source the adapter serves itself through its
// sourceReference (such as a disassembled range).
struct Source {
    std::optional<std::string> name;
    std::optional<std::string> path;
    std::optional<int64_t> sourceReference;
    std::optional<SourcePresentationHint> presentationHint;
    std::optional<std::string> origin;
    std::optional<std::vector<Source>> sources;
    // Opaque to the adapter: holds the client's nlohmann::json value unchanged.
    std::optional<std::any> adapterData;
    std::optional<std::vector<Checksum>> checksums;

    // adapterData compares by its JSON value; a held value that is not JSON
    // cannot be compared and makes the sources differ.
    bool operator==(const Source& other) const;
};

}  // namespace Dap::Protocol

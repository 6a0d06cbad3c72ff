#pragma once

#include <string>

#include "protocol/SourceRecords.h"

// Values that the writers' golden rows of records, events and responses share.
namespace Dap::Test {

inline Protocol::Source PathOnly(const std::string& path)
{
    Protocol::Source source;
    source.path = path;
    return source;
}

// A value outside the enumeration's names, which a writer must still write safely.
template <typename Enum>
Enum Nameless()
{
    return static_cast<Enum>(42);
}

}  // namespace Dap::Test

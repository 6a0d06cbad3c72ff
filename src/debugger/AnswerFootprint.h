#pragma once

#include <cstddef>

#include "protocol/ProtocolMessage.h"

namespace Dap {

// About how many bytes an inspection answer holds in memory: its objects, the
// texts that do not fit in their own objects and what the allocator adds to each
// block. Walks the answer once without writing anything, so it costs a small part
// of what building or sending the answer costs.
size_t AnswerFootprint(const Protocol::Response& response);

}  // namespace Dap

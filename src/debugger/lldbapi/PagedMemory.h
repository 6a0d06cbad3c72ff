#pragma once

#include <lldb/API/LLDB.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Dap {

// Pointers read from the debuggee's memory a page at a time, for many small reads
// that lie close together (the nodes of one container): each read of LLDB's is a
// round trip to the debug server. Pages live as long as the object, which lives for
// one request.
class PagedMemory {
public:
    explicit PagedMemory(lldb::SBProcess process);

    // Whether pointers of this process can be decoded: 4 or 8 bytes, either byte order.
    bool Usable() const;
    // The pointer at address; nothing when it is misaligned or not readable.
    std::optional<lldb::addr_t> Pointer(lldb::addr_t address);

private:
    lldb::addr_t Decode(const uint8_t* bytes) const;

    lldb::SBProcess process;
    uint32_t pointerSize;
    lldb::ByteOrder order;
    std::unordered_map<lldb::addr_t, std::vector<uint8_t>> pages;
};

}  // namespace Dap

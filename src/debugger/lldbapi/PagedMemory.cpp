/*
 * Reads pointers from the debuggee by caching whole 16384-byte pages, each keyed by its
 * page-aligned start, and decodes every pointer by hand in the process's pointer width and byte
 * order. A page is read once, on first touch. A short read keeps only the bytes that came back,
 * and a pointer beyond them is read on its own.
 */
#include "debugger/lldbapi/PagedMemory.h"

namespace Dap {
namespace {

constexpr uint64_t PAGE_BYTES = 16384;
constexpr uint32_t BITS_PER_BYTE = 8;

}  // namespace

PagedMemory::PagedMemory(lldb::SBProcess process)
    : process(process), pointerSize(process.GetAddressByteSize()), order(process.GetByteOrder())
{
}

bool PagedMemory::Usable() const
{
    return (pointerSize == sizeof(uint32_t) || pointerSize == sizeof(uint64_t)) &&
        (order == lldb::eByteOrderLittle || order == lldb::eByteOrderBig);
}

std::optional<lldb::addr_t> PagedMemory::Pointer(lldb::addr_t address)
{
    if (!Usable() || address % pointerSize != 0) {
        return std::nullopt;
    }
    // Rounds down to the page: with 16384-byte pages, address 0x4008 gives start 0x4000 and offset
    // 8.
    const lldb::addr_t start = address - address % PAGE_BYTES;
    auto [page, fresh] = pages.try_emplace(start);
    if (fresh) {
        page->second.resize(PAGE_BYTES);
        lldb::SBError error;
        // The vector shrinks to the count ReadMemory returned, so its size marks how far the page
        // was readable; an unreadable page stays cached empty.
        page->second.resize(process.ReadMemory(start, page->second.data(), PAGE_BYTES, error));
    }
    const std::vector<uint8_t>& bytes = page->second;
    const uint64_t offset = address - start;
    if (offset + pointerSize <= bytes.size()) {
        return Decode(bytes.data() + offset);
    }
    // The page runs into memory that cannot be read before the pointer: read it alone.
    uint8_t alone[sizeof(uint64_t)] = {};
    lldb::SBError error;
    if (process.ReadMemory(address, alone, pointerSize, error) != pointerSize) {
        return std::nullopt;
    }
    return Decode(alone);
}

lldb::addr_t PagedMemory::Decode(const uint8_t* bytes) const
{
    lldb::addr_t pointer = 0;
    for (uint32_t at = 0; at < pointerSize; ++at) {
        // Little endian puts byte at in place at, big endian reverses: bytes 01 02 03 04 give
        // 0x04030201 or 0x01020304.
        const uint32_t place = order == lldb::eByteOrderLittle ? at : pointerSize - 1 - at;
        pointer |= lldb::addr_t{bytes[at]} << (BITS_PER_BYTE * place);
    }
    return pointer;
}

}  // namespace Dap

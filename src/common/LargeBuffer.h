#pragma once

#include <cstddef>

// Room for a buffer that may be large: an answer with 100,000 children, its text, its
// log line. Such a buffer is fresh memory, and faulting it in 4 KiB pages costs more
// than writing it on machines where page faults are slow, so its room is asked for in
// huge pages where the system allows them (untouched room stays unbacked either way).
namespace Dap {

namespace Detail {
constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} << 20;
// Asks for huge pages over the whole 2 MiB pages inside [begin, begin + bytes).
void AdviseHugePages(const void* begin, std::size_t bytes);
}  // namespace Detail

// buffer.reserve(count), with the room advised for huge pages when it is large. Every
// log line reserves its room this way, so a small one costs a comparison only.
template <typename Buffer>
void ReserveLarge(Buffer& buffer, std::size_t count)
{
    const std::size_t before = buffer.capacity();
    buffer.reserve(count);
    const std::size_t bytes = buffer.capacity() * sizeof(*buffer.data());
    if (buffer.capacity() != before && bytes >= Detail::HUGE_PAGE_BYTES) {
        Detail::AdviseHugePages(buffer.data(), bytes);
    }
}

}  // namespace Dap

#include "common/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace Dap::Detail {
namespace {

constexpr std::uintptr_t HUGE_PAGE = HUGE_PAGE_BYTES;

}  // namespace

void AdviseHugePages(const void* begin, std::size_t bytes)
{
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t last = (start + bytes) & ~(HUGE_PAGE - 1);
    if (first < last) {
        // Advice only: where huge pages are not available the buffer works as it is.
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

}  // namespace Dap::Detail

/*
 * Tests ReserveLarge, which reserves room in a string or vector and keeps its content. The check
 * for huge pages reads /proc/self/smaps, finds the mapping that holds a given address and looks
 * for the "hg" flag, which the kernel sets on ranges advised with MADV_HUGEPAGE. The test of a
 * large buffer is skipped on kernels without transparent huge pages. A second test checks that a
 * container that already has room is not moved.
 */
#include "common/LargeBuffer.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Dap {
namespace {

// The "VmFlags" line of the mapping of this process that holds address.
std::string FlagsOfMappingAt(const void* address)
{
    // smaps lists each mapping as a line with an address range, followed by lines of its details.
    // Each range line resets inside, so only the VmFlags line of the mapping that holds the
    // address is returned. An address found in no mapping gives an empty string.
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && dash == '-') {
            inside = begin <= wanted && wanted < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return "";
}

bool AdvisedForHugePages(const void* address)
{
    return FlagsOfMappingAt(address).find(" hg") != std::string::npos;
}

TEST(LargeBufferTest, LargeRoomIsAdvisedForHugePagesAndKeepsTheContent)
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) {
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    }
    std::string text = "kept";
    // Reserves 16 MiB and checks an address 8 MiB into the buffer, well inside the new room.
    ReserveLarge(text, 16u << 20);
    EXPECT_GE(text.capacity(), 16u << 20);
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(AdvisedForHugePages(text.data() + (8u << 20))) << FlagsOfMappingAt(text.data() + (8u << 20));

    std::vector<int64_t> numbers = {1, 2, 3};
    ReserveLarge(numbers, 4u << 20);
    EXPECT_EQ(numbers, (std::vector<int64_t>{1, 2, 3}));
    // The size is counted in elements: 4 Mi eight-byte numbers make 32 MiB, and element 2 Mi lies
    // 16 MiB in.
    EXPECT_TRUE(AdvisedForHugePages(numbers.data() + (2u << 20)));
}

TEST(LargeBufferTest, RoomThatIsThereAlreadyIsLeftAsItIs)
{
    std::string text;
    text.reserve(64);
    const char* before = text.data();
    // Capacity of 64 already covers 10, so the buffer is not moved and its capacity does not
    // shrink.
    ReserveLarge(text, 10);
    EXPECT_EQ(text.data(), before);
    EXPECT_GE(text.capacity(), 64u);
}

}  // namespace
}  // namespace Dap

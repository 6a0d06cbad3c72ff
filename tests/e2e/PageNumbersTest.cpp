// Whatever start and count a client sends for a page of children or of frames, the
// built adapter answers with the page they name, clipped to what there is: negative
// numbers, zero, the 64-bit extremes, numbers past 32 bits, past the size and past
// 64 bits, and fractions. Numbers whose sum overflows once ended the sanitizer build.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "e2e/CallerFrameSession.h"

namespace Dap::Test {
namespace {

constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t MIN = std::numeric_limits<int64_t>::min();

// The items [first, end) of a list, clipped to those there are; MAX reaches to the last.
struct Page {
    int64_t first;
    int64_t end;
};

std::vector<std::string> Slice(const std::vector<std::string>& all, const Page& page)
{
    const auto size = static_cast<int64_t>(all.size());
    const int64_t first = std::min(page.first, size);
    const int64_t end = std::max(first, std::min(page.end, size));
    return {all.begin() + first, all.begin() + end};
}

// A page as the client sends it, as "variables" start and count and as "stackTrace"
// startFrame and levels, and the page each answers with: children before the first
// do not exist, count 0 names all from start and a negative count none, while frames
// start at 0 at the latest and levels of 0 or less name all.
struct PageCase {
    nlohmann::json start;
    nlohmann::json count;
    Page children;
    Page frames;
};

const PageCase PAGE_CASES[] = {
    {0, 0, {0, MAX}, {0, MAX}},
    {1, 2, {1, 3}, {1, 3}},
    {2, 1000, {2, MAX}, {2, MAX}},
    {1000, 1, {MAX, MAX}, {MAX, MAX}},
    {-3, 5, {0, 2}, {0, 5}},
    {-3, 0, {0, MAX}, {0, MAX}},
    {2, -1, {0, 0}, {2, MAX}},
    {-1, MIN, {0, 0}, {0, MAX}},
    {-1, MAX, {0, MAX}, {0, MAX}},
    {MIN, 0, {0, MAX}, {0, MAX}},
    {MIN, MAX, {0, 0}, {0, MAX}},
    {MIN, MIN, {0, 0}, {0, MAX}},
    {MAX, 0, {MAX, MAX}, {MAX, MAX}},
    {MAX, MAX, {MAX, MAX}, {MAX, MAX}},
    {MAX, MIN, {MAX, MAX}, {MAX, MAX}},
    {int64_t{1} << 31, 1, {MAX, MAX}, {MAX, MAX}},
    {int64_t{1} << 32, 2, {MAX, MAX}, {MAX, MAX}},
    {(int64_t{1} << 32) + 1, 1, {MAX, MAX}, {MAX, MAX}},
    {0, int64_t{1} << 32, {0, MAX}, {0, MAX}},
    {uint64_t{1} << 63, 1, {MAX, MAX}, {MAX, MAX}},
    {0, uint64_t{1} << 63, {0, MAX}, {0, MAX}},
    {std::numeric_limits<uint64_t>::max(), 2, {MAX, MAX}, {MAX, MAX}},
    {0, std::numeric_limits<uint64_t>::max(), {0, MAX}, {0, MAX}},
    {1e300, 1, {MAX, MAX}, {MAX, MAX}},
    {-1e300, 2, {0, 0}, {0, 2}},
    {1, 1e300, {1, MAX}, {1, MAX}},
    {1.9, 1.9, {1, 2}, {1, 2}},
};

class PageNumbersTest : public CallerFrameSession {
protected:
    // Stops in Show with the kinds' values in its caller, and takes the ids of all frames.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StopAtMarker(DEBUGGEE_KINDS_LIBCXX, DEBUGGEE_KINDS_SOURCE, "BREAK kinds"));
        Json all = Body("stackTrace", {{"threadId", thread}});
        for (const Json& frame : all["stackFrames"]) {
            frames.push_back(frame["id"].dump());
        }
    }

    std::vector<std::string> ChildNames(int64_t reference, const Json& start, const Json& count)
    {
        std::vector<std::string> names;
        const Json arguments = {{"variablesReference", reference}, {"start", start}, {"count", count}};
        Json variables = Body("variables", arguments)["variables"];
        for (const Json& variable : variables) {
            names.push_back(variable.value("name", ""));
        }
        return names;
    }

    std::vector<std::string> FrameIds(const Json& startFrame, const Json& levels)
    {
        Json body = Body("stackTrace", {{"threadId", thread}, {"startFrame", startFrame}, {"levels", levels}});
        EXPECT_EQ(body["totalFrames"], Json(frames.size()));
        std::vector<std::string> ids;
        for (const Json& frame : body["stackFrames"]) {
            ids.push_back(frame["id"].dump());
        }
        return ids;
    }

    std::vector<std::string> frames;
};

// Values of each way their children are read: contiguous elements, the nodes of a
// tree and of a chain, a deque's blocks, LLDB's own children of a struct and of an
// array of arrays.
TEST_F(PageNumbersTest, EveryStartAndCountIsAnsweredWithItsClippedPage)
{
    ASSERT_GE(frames.size(), 3U);
    for (const char* local : {"numbers", "names", "linked", "queueLike", "shape", "cells"}) {
        const int64_t reference = Child(locals, local).value("variablesReference", int64_t{0});
        ASSERT_NE(reference, 0) << local;
        const std::vector<std::string> children = ChildNames(reference, 0, 0);
        ASSERT_GE(children.size(), 2U) << local;
        for (const PageCase& row : PAGE_CASES) {
            EXPECT_EQ(ChildNames(reference, row.start, row.count), Slice(children, row.children))
                << local << " start " << row.start << " count " << row.count;
        }
    }
    for (const PageCase& row : PAGE_CASES) {
        EXPECT_EQ(FrameIds(row.start, row.count), Slice(frames, row.frames))
            << "startFrame " << row.start << " levels " << row.count;
    }
}

}  // namespace
}  // namespace Dap::Test

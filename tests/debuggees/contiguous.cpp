// Debuggee of the contiguous-children tests, built with libc++ and with libstdc++:
// vectors and C arrays of integers at the edges of their ranges, next to element
// types whose children must be listed one by one (characters, a struct, rows of a
// matrix), a deque of integers spread over several blocks and a set of integers.
// The tests find their line by the marker comment.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <numeric>
#include <set>
#include <vector>

struct Pair {
    int first;
    int second;
};

int main()
{
    std::vector<int> numbers = {0, -1, 2, INT_MIN, INT_MAX, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<short> shorts = {SHRT_MIN, -1, 0, 1, SHRT_MAX};
    std::vector<unsigned long long> wide = {0, 1, ULLONG_MAX, 1ULL << 63};
    std::vector<int64_t> signedWide = {INT64_MIN, -2, INT64_MAX};
    std::vector<unsigned> single = {4000000000U};
    std::vector<unsigned char> bytes = {0, 'a', 200, 255};
    std::vector<char> letters = {'x', 'y', '\n'};
    std::vector<Pair> pairs = {{1, 2}, {3, 4}, {5, 6}};
    std::deque<int> spread(300);
    std::iota(spread.begin(), spread.end(), 0);
    std::set<int> ordered = {30, 10, 20};
    int grid[12] = {-6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5};
    int matrix[2][3] = {{1, 2, 3}, {4, 5, 6}};
    std::printf("%zu %zu %zu %zu %zu %zu %zu %zu %zu %zu %d %d\n", numbers.size(), shorts.size(),  // BREAK contiguous
        wide.size(), signedWide.size(), single.size(), bytes.size(), letters.size(), pairs.size(), spread.size(),
        ordered.size(), grid[0], matrix[1][2]);
    return 0;
}

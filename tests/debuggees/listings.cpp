// Debuggee of the listing tests, built with libc++ and with libstdc++: a shadowed
// local and two anonymous unions, whose names repeat under one parent; arguments
// of a one-line function and of a one-line lambda; a pointer to an array of
// 400,000,000 ints over four; a deque whose members claim 2,000,000,000
// elements in a block map of one block, next to a genuine one; vectors of 300,000
// texts and 1,500,000 ints that a client pages through, and a pointer to a vector.
// The tests find their lines by the marker comments.
#include <cstdio>
#include <cstring>
#include <deque>
#include <numeric>
#include <string>
#include <vector>

struct Point {
    int x;
    int y;
};

struct Unions {
    union {
        int first;
        unsigned firstBits;
    };
    union {
        int second;
        unsigned secondBits;
    };
};

// The members of a libc++ deque: its block map (a split buffer), start and size.
struct DequeMembers {
    int** first;
    int** begin;
    int** end;
    int** capacity;
    size_t start;
    size_t size;
};

constexpr size_t CLAIMED = 2000000000;
constexpr size_t CLAIMED_BLOCKS = CLAIMED / 1024 + 1;

int Sum(int left, int right) { return left + right; }  // ONE line
const auto Twice = [](int value) { return value * 2; };  // LAMBDA line

int List(int seed)
{
    Point spot = {seed, seed + 1};
    Unions unions;
    unions.first = 1;
    unions.second = 2;
    int small[4] = {1, 2, 3, 4};
    auto* huge = reinterpret_cast<int (*)[400000000]>(small);
    // A map of one block on the stack, at the top of the address space: the entries
    // that the claimed size needs lie beyond the top.
    int* map[1] = {small};
    const DequeMembers claims = {map, map, map + CLAIMED_BLOCKS, map + CLAIMED_BLOCKS, 0, CLAIMED};
    std::deque<int> genuine = {seed};
    alignas(std::deque<int>) unsigned char bytes[sizeof(std::deque<int>)] = {};
    std::memcpy(bytes, &claims, sizeof(claims));
    auto* forged = reinterpret_cast<std::deque<int>*>(bytes);
    std::vector<std::string> labels(300000, "abc");
    std::vector<int> counts(1500000);
    std::iota(counts.begin(), counts.end(), 0);
    std::vector<int> few = {7, 8, 9};
    std::vector<int>* chosen = &few;
    {
        Point spot = {seed * 10, seed * 10 + 1};
        std::printf("%d %d %d %d %d %zu %d %zu\n", spot.x, unions.second, (*huge)[1], genuine.front(),  // BREAK listings
            forged != nullptr, labels.size(), counts.back(), chosen->size());
    }
    const int sum = Sum(1, 2);
    return spot.x + sum + Twice(3);
}

int main()
{
    return List(1) > 0 ? 0 : 1;
}

// Debuggee of the tests of containers whose memory is garbage, built with libc++ and
// with libstdc++: Fill covers the stack below main with a pattern, and Containers,
// whose frame then lies on that pattern, calls Show before its containers'
// constructors have run. The pattern is "bytes" (every byte 0x41) or "pointers"
// (every word holds its own address), so the garbage is the same in every run. The
// tests stop in Show, so that the containers live in its caller's frame, and find
// the line by the marker comment.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <forward_list>
#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr size_t FILLED_BYTES = 64 * 1024;

// noinline keeps the buffer in a frame of its own, which Containers' frame then covers.
__attribute__((noinline)) void Fill(bool pointers)
{
    volatile uintptr_t words[FILLED_BYTES / sizeof(uintptr_t)];
    for (volatile uintptr_t& word : words) {
        word = pointers ? reinterpret_cast<uintptr_t>(&word) : 0x4141414141414141U;
    }
}

__attribute__((noinline)) int Show(int filled)
{
    return filled;  // BREAK garbage
}

__attribute__((noinline)) size_t Containers()
{
    Show(1);
    std::map<int, int> tree;
    std::set<int> ordered;
    std::multimap<int, int> pairs;
    std::multiset<int> repeated;
    std::list<int> linked;
    std::forward_list<int> single;
    std::unordered_map<int, int> hashed;
    std::unordered_set<int> bag;
    std::unordered_multimap<int, int> hashedPairs;
    std::unordered_multiset<int> hashedBag;
    std::deque<int> queueLike;
    return tree.size() + ordered.size() + pairs.size() + repeated.size() + linked.size() +
        static_cast<size_t>(single.empty()) + hashed.size() + bag.size() + hashedPairs.size() + hashedBag.size() +
        queueLike.size();
}

}  // namespace

int main(int argc, char** argv)
{
    Fill(argc > 1 && std::strcmp(argv[1], "pointers") == 0);
    std::printf("%zu\n", Containers());
    return 0;
}

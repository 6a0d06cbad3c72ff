// Debuggee of the container tests, built with libc++ and with libstdc++: deques in
// the states whose element layout differs (empty, filled, grown at the front,
// shrunk at the front), the adaptors built on a deque, atomics, a deque inside a
// struct, a deque of deques, a large deque, a plain struct, a string and a pointer
// to a deque over garbage. The tests stop in Show, so that the containers live in
// its caller's frame, and find the line by the marker comment.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <queue>
#include <stack>
#include <string>

struct Holder {
    std::deque<int> items;
    int tag;
    std::atomic<int> hits;
};

struct Plain {
    int first;
    int second;
};

int Show(int total)
{
    return total;  // BREAK containers
}

int Inspect(int count)
{
    std::deque<int> empty;
    std::deque<int> filled;
    for (int i = 0; i < count; ++i) {
        filled.push_back(i * 10);
    }
    std::deque<int> front = {1, 2, 3};
    front.push_front(0);
    front.push_front(-1);
    std::deque<int> popped;
    for (int i = 0; i < 2000; ++i) {
        popped.push_back(i);
    }
    popped.pop_front();
    popped.pop_front();
    std::queue<int> waiting;
    for (int i = 1; i <= 4; ++i) {
        waiting.push(i * 100);
    }
    waiting.pop();
    std::stack<int> pile;
    pile.push(7);
    pile.push(8);
    pile.push(9);
    std::atomic<int> counter(41);
    Holder holder{{5, 6, 7}, 3, {4}};
    std::deque<std::deque<int>> nested = {{1}, {2, 3}, {}};
    Plain plain = {1, 2};
    std::string label = "dock";
    unsigned char scratch[sizeof(std::deque<int>)];
    std::memset(scratch, 0xff, sizeof(scratch));
    auto* garbage = reinterpret_cast<std::deque<int>*>(scratch);
    std::deque<int> large;
    for (int i = 0; i < 100000; ++i) {
        large.push_back(i);
    }
    const int total = Show(static_cast<int>(empty.size() + filled.size() + front.size() + popped.size() +
        waiting.size() + pile.size() + holder.items.size() + nested.size() + large.size()));
    std::printf("%d %d %d %d %d %d %d\n", total, front.front(), popped.front(), waiting.front(), pile.top(),
        counter.load(), holder.hits.load() + plain.first + plain.second + static_cast<int>(label.size()) +
            static_cast<int>(garbage != nullptr));
    return counter.load();
}

int main()
{
    return Inspect(5) > 0 ? 0 : 1;
}

// Debuggee of the assignment tests, built with libc++ and with libstdc++: elements
// of node-based and block-based containers, a deque reached through a reference
// and through a pointer, a vector, a map, sets, a bitset, a plain struct,
// bit-fields, a long double, enums and C strings, and deques, queues, stacks and
// atomics of enums and C strings. The tests stop at the marker line, assign, step
// over it and read the values again. A second marker stops in a function whose
// arguments and members are references to its caller's locals.
#include <atomic>
#include <bitset>
#include <cstdio>
#include <deque>
#include <forward_list>
#include <list>
#include <map>
#include <queue>
#include <set>
#include <stack>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct Plain {
    int first;
    int second;
};

struct Flags {
    unsigned low : 3;
    unsigned high : 5;
};

enum Color { Red, Green, Blue };
enum class Mode { Manual, Auto };

struct Sample {
    int count;
    double ratio;
};

struct Watch {
    int& watched;
};

int Edit()
{
    std::list<int> linked = {1, 2, 3};
    std::forward_list<int> single = {1, 2, 3};
    std::unordered_map<int, int> hashed = {{1, 10}};
    std::deque<int> queued = {4, 5, 6};
    std::deque<int>& queuedRef = queued;
    std::deque<int>* queuedPtr = &queued;
    std::vector<int> numbers = {7, 8, 9};
    std::map<int, int> ordered = {{1, 100}};
    std::set<int> keys = {5};
    std::set<std::pair<int, int>> spans = {{1, 2}};
    std::unordered_set<int> hashedKeys = {6};
    std::bitset<4> bits = 0b0101;
    Plain plain = {1, 2};
    Flags flags = {1, 2};
    int number = 3;
    long double wide = 1.5L;
    Color color = Red;
    Color shade = Red;
    Mode mode = Mode::Manual;
    const char* word = "hello";
    const char* other = "world";
    std::deque<Color> hues = {Red, Red};
    std::stack<Color> piled;
    piled.push(Red);
    std::queue<const char*> words;
    words.push("hello");
    std::atomic<Color> atomicHue{Red};
    std::atomic<const char*> atomicWord{"hello"};
    int checksum = 0;  // BREAK assignments
    checksum += linked.back() + single.front() + hashed[1] + queuedRef[0] + queuedPtr->at(1) + numbers[0];
    checksum += ordered[1] + *keys.begin() + spans.begin()->second + *hashedKeys.begin() +
        static_cast<int>(bits.count()) + plain.first + static_cast<int>(flags.low + flags.high) + number +
        static_cast<int>(wide);
    checksum += color + shade + static_cast<int>(mode) + word[0] + other[0];
    checksum += hues[1] + piled.top() + words.front()[0] + atomicHue.load() + atomicWord.load()[0];
    std::printf("%d\n", checksum);
    return checksum;
}

int Bump(int& count, double& ratio, int& member, int&& moved, const int& fixed, Watch watch)
{
    int sum = count + member + moved + fixed + watch.watched;  // BREAK references
    sum += static_cast<int>(ratio);
    return sum;
}

int Refer()
{
    int count = 10;
    double ratio = 1.5;
    Sample sample = {3, 2.5};
    int moved = 4;
    const int fixed = 9;
    int spare = 5;
    const int sum = Bump(count, ratio, sample.count, static_cast<int&&>(moved), fixed, Watch{spare});
    std::printf("%d %g %d %d %d %d\n", count, ratio, sample.count, moved, spare, sum);
    return sum;
}

int main()
{
    return Edit() > 0 && Refer() > 0 ? 0 : 1;
}

// Debuggee of the tests and the benchmark of containers whose elements lie in a chain
// of nodes, built with libc++ and with libstdc++: a list, a forward list and the four
// unordered containers of as many ints as the program is asked for (the lists hold
// 0, 1, 2, ... in order, the maps map each key to twice its value), a list of as many
// pointers (to 0, 1, 2, ... held in a vector), and short ones of strings, structs and
// vectors, held by reference, by pointer, as a member and as elements. The tests stop in Show, so that the containers live in its caller's
// frame, and find the line by the marker comment. Once Show returns the program
// prints the last element of the long list and the sum of the long map's values.
#include <cstdio>
#include <cstdlib>
#include <forward_list>
#include <list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct Point {
    int x;
    int y;
};

struct Holder {
    std::list<int> inner;
    int tag;
};

long long SumOfValues(const std::unordered_map<int, int>& map)
{
    long long sum = 0;
    for (const auto& entry : map) {
        sum += entry.second;
    }
    return sum;
}

int Show(long total)
{
    return static_cast<int>(total % 1000);  // BREAK chains
}

long Inspect(int count)
{
    std::list<int> linked;
    std::forward_list<int> single;
    std::unordered_map<int, int> hashed;
    std::unordered_set<int> bag;
    std::unordered_multimap<int, int> hashedPairs;
    std::unordered_multiset<int> hashedBag;
    // One container after the other, so that the nodes of each lie together, as those
    // of a container that a program fills in one go.
    const auto fill = [count](auto add) {
        for (int i = 0; i < count; ++i) {
            add(i);
        }
    };
    fill([&linked](int i) { linked.push_back(i); });
    fill([&single, count](int i) { single.push_front(count - 1 - i); });
    fill([&hashed](int i) { hashed.emplace(i, 2 * i); });
    fill([&bag](int i) { bag.insert(i); });
    fill([&hashedPairs](int i) { hashedPairs.emplace(i, 2 * i); });
    fill([&hashedBag](int i) { hashedBag.insert(i); });
    std::vector<long> numbers(static_cast<size_t>(count));
    std::list<long*> pointers;
    fill([&numbers, &pointers](int i) { pointers.push_back(&(numbers[static_cast<size_t>(i)] = i)); });
    std::list<int> medium;
    std::forward_list<int> mediumSingle;
    for (int i = 0; i < 300; ++i) {
        medium.push_back(i);
        mediumSingle.push_front(299 - i);
    }
    std::list<std::string> words = {"pear", "apple", "fig"};
    std::list<Point> points = {{1, 2}, {3, 4}, {5, 6}};
    std::list<std::vector<int>> rows = {{1, 2}, {}, {3}};
    std::forward_list<std::string> notes = {"do", "re", "mi"};
    std::forward_list<Point> corners = {{7, 8}, {9, 10}};
    std::unordered_map<int, std::string> labels = {{1, "one"}, {2, "two"}, {3, "three"}};
    std::unordered_map<std::string, Point> places = {{"home", {0, 0}}, {"work", {3, 4}}};
    std::unordered_set<std::string> tags = {"red", "green", "blue"};
    std::unordered_multimap<int, int> doubles = {{1, 2}, {1, 3}, {2, 4}};
    std::unordered_multiset<char> letters = {'a', 'b', 'a'};
    std::list<int> none;
    std::unordered_map<int, int> noneHashed;
    std::list<int>& linkedRef = linked;
    std::list<int>* linkedPointer = &linked;
    Holder holder = {{5, 6, 7}, 1};
    std::vector<std::list<int>> lists = {{1, 2}, {}};
    long total = static_cast<long>(linked.size() + hashed.size() + bag.size() + hashedPairs.size() +
        hashedBag.size() + medium.size() + words.size() + points.size() + rows.size() + labels.size() +
        places.size() + tags.size() + doubles.size() + letters.size() + none.size() + noneHashed.size() +
        linkedRef.size() + linkedPointer->size() + holder.inner.size() + lists.size() + pointers.size());
    total += single.front() + mediumSingle.front() + notes.front().size() + corners.front().x;
    Show(total);
    std::printf("last %d sum %lld\n", linked.empty() ? -1 : linked.back(), SumOfValues(hashed));
    return total;
}

int main(int argc, char** argv)
{
    return Inspect(argc > 1 ? std::atoi(argv[1]) : 1000) > 0 ? 0 : 1;
}

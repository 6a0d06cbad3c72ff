// Debuggee of the ordered-container tests and benchmark, built with libc++ and with
// libstdc++: maps, multimaps, sets and multisets of several element types, filled
// in shuffled order, empty and of one element, held by reference, by pointer, as a
// member and as elements, and a map of as many strings as the program is asked
// for. The tests stop in Show, so that the containers live in its caller's frame,
// and find the line by the marker comment.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

struct Point {
    int x;
    int y;
};

struct Holder {
    std::set<int> inner;
    int tag;
};

int Show(int total)
{
    return total;  // BREAK trees
}

int Inspect(int count)
{
    std::map<int, std::string> names;
    for (int i = 0; i < count; ++i) {
        names.emplace(i, "name " + std::to_string(i));
    }
    std::map<int, int> squares;
    for (int i : {5, 2, 8, 0, 9, 1, 7, 3, 6, 4}) {
        squares[i] = i * i;
    }
    std::multimap<int, std::string> tags = {{2, "b"}, {1, "a"}, {2, "c"}, {1, "d"}};
    std::set<int> primes = {7, 2, 11, 5, 3};
    std::multiset<int> dice = {6, 1, 6, 3};
    std::set<std::string> words = {"pear", "apple", "fig"};
    std::map<int, Point> points = {{2, {3, 4}}, {1, {1, 2}}};
    std::map<int, std::vector<int>> lists = {{1, {1, 2}}, {2, {}}};
    std::set<int> none;
    std::map<int, int> single = {{1, 1}};
    const std::map<int, int>& squaresRef = squares;
    std::map<int, int>* squaresPointer = &squares;
    Holder holder = {{30, 10, 20}, 1};
    std::vector<std::set<int>> sets = {{2, 1}, {}};
    const int total = Show(static_cast<int>(names.size() + squares.size() + tags.size() + primes.size() +
        dice.size() + words.size() + points.size() + lists.size() + none.size() + single.size() +
        squaresRef.size() + squaresPointer->size() + holder.inner.size() + sets.size()));
    std::printf("%d\n", total);
    return total;
}

int main(int argc, char** argv)
{
    return Inspect(argc > 1 ? std::atoi(argv[1]) : 100000) > 0 ? 0 : 1;
}

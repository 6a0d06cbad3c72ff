// Debuggee of the evaluate-name tests, built with libc++ and with libstdc++: one
// value of each kind a client expands, with a few elements each, among locals,
// static locals and globals, and a local that an inner one of the same name hides;
// pointers to arrays (of ints, of structs, of arrays), a reference to an array, and
// such pointers held as members, for watch expressions of those types.
// The associative containers are filled through operator[] where they have one, so
// that the program holds the code that inserts a missing key. The tests stop in
// Show, so that the values live in its caller's frame, and find the line by the
// marker comment.
#include <array>
#include <cstdio>
#include <deque>
#include <forward_list>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <set>
#include <stack>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct Point {
    int x;
    int y;
};

struct Base {
    int id;
};

struct Shape : Base {
    Point origin;
    int* weight;
    Point* corner;
    int sides[3];
};

struct Block {
    int a;
    int b[3];
};

// Pointers to arrays as members.
struct Rows {
    Block (*items)[2];
    int (*row)[2];
};

// A global and static locals of the kinds a client expands, for the Globals and
// Statics scopes.
Shape placed = {{4}, {5, 6}, nullptr, nullptr, {7, 8, 9}};
std::map<int, int> tallies = {{1, 2}};

int Show(int total)
{
    return total;  // BREAK kinds
}

int Inspect()
{
    std::map<int, std::string> names;
    names[1] = "one";
    names[2] = "two";
    names[5] = "five";
    std::map<std::string, int> counts;
    counts["a"] = 1;
    counts["b"] = 2;
    std::multimap<int, int> pairs = {{1, 10}, {1, 11}, {2, 20}};
    std::set<int> ordered = {30, 10, 20};
    std::multiset<int> repeated = {1, 1, 2};
    std::set<std::string> words = {"b", "a"};
    std::unordered_map<int, std::string> hashed;
    hashed[7] = "seven";
    hashed[8] = "eight";
    std::unordered_set<int> bag = {4, 5};
    std::unordered_multimap<int, int> hashedPairs = {{1, 2}, {1, 3}};
    std::map<int, std::vector<int>> lists;
    lists[1] = {1, 2};
    std::vector<std::map<int, int>> maps(1);
    maps[0][3] = 4;
    std::vector<int> numbers = {1, 2, 3};
    std::vector<Point> points = {{1, 2}, {3, 4}};
    std::deque<int> queueLike = {7, 8};
    std::array<int, 3> fixed = {1, 2, 3};
    std::list<int> linked = {1, 2};
    std::forward_list<int> single = {3, 4};
    std::queue<int> waiting;
    waiting.push(1);
    std::stack<int> pile;
    pile.push(2);
    std::pair<int, std::string> couple = {1, "x"};
    std::tuple<int, char> triple = {1, 'a'};
    std::optional<int> maybe = 4;
    std::unique_ptr<Point> owned(new Point{5, 6});
    std::shared_ptr<int> sharedCount = std::make_shared<int>(6);
    std::string text = "dock";
    int weight = 9;
    Point corner = {7, 8};
    Shape shape;
    shape.id = 1;
    shape.origin = {2, 3};
    shape.weight = &weight;
    shape.corner = &corner;
    shape.sides[0] = 3;
    shape.sides[1] = 4;
    shape.sides[2] = 5;
    Shape* shapePointer = &shape;
    const std::map<int, std::string>& namesRef = names;
    int grid[2][2] = {{1, 2}, {3, 4}};
    int cells[3][2] = {{11, 12}, {13, 14}, {15, 16}};
    int (*cellRow)[2] = &cells[1];
    int (*cellTable)[3][2] = &cells;
    int (&lastRow)[2] = cells[2];
    Block blocks[2] = {{21, {22, 23, 24}}, {25, {26, 27, 28}}};
    Block (*blockArray)[2] = &blocks;
    Rows rows = {&blocks, &cells[0]};
    Rows* rowsPointer = &rows;
    static std::set<int> seen = {9, 8};
    static Point origin = {0, 1};
    Point hidden = {1, 1};
    int total = hidden.x;
    {
        // Hides the outer one: a name in this block reaches only this one.
        const Point hidden = {2, 2};
        total = Show(static_cast<int>(names.size() + counts.size() + pairs.size() + ordered.size() +
            repeated.size() + words.size() + hashed.size() + bag.size() + hashedPairs.size() + lists.size() +
            maps.size() + numbers[0] + points.size() + queueLike.size() + fixed[0] + waiting.size() + pile.size() +
            couple.first + std::get<0>(triple) + *maybe + owned->x + *sharedCount + text.size() +
            shapePointer->id + namesRef.size() + grid[1][1] + (*cellRow)[0] + (*cellTable)[2][1] + lastRow[0] +
            (*blockArray)[1].a + (*rowsPointer->items)[0].b[1] + (*rows.row)[1] + placed.id + tallies.size() +
            seen.size() + origin.y + hidden.y));
    }
    std::printf("%d %d %d\n", total, static_cast<int>(linked.size()), single.front());
    return total;
}

int main()
{
    return Inspect() > 0 ? 0 : 1;
}
